// A small registry in the layout of the old Windows editions: two root keys,
// keys with subkeys in insertion order, and typed values. The hive is filled in
// memory (from the running system or by tests); the Registry object reads it
// the way the old platform's registry object did.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace k5 {

// The keys the system-information block reads, as the old layout names them.
inline constexpr char kEnumPath[] = "\\CONFIG MANAGER\\ENUM\\";
inline constexpr char kDisplayPath[] = "\\CONFIG\\0001\\DISPLAY\\SETTINGS";
inline constexpr char kVersionPath[] = "\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION";

enum class RootKey { HKEY_DYN_DATA, HKEY_LOCAL_MACHINE };

enum class RegType { REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4 };

struct RegValue {
  std::string name;  // CP932
  RegType type = RegType::REG_SZ;
  std::string data;  // raw bytes; string types may carry their NUL
};

class RegKey {
 public:
  explicit RegKey(std::string name = {}) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  // Names are matched without regard to (ASCII) case, as the registry does.
  const RegKey* FindSubkey(std::string_view name) const;
  RegKey& Subkey(std::string_view name);  // found or created
  const RegValue* FindValue(std::string_view name) const;
  void SetValue(std::string_view name, RegType type, std::string data);
  void SetString(std::string_view name, std::string text) {
    SetValue(name, RegType::REG_SZ, std::move(text));
  }
  const std::vector<std::unique_ptr<RegKey>>& subkeys() const { return subkeys_; }

 private:
  std::string name_;
  std::vector<std::unique_ptr<RegKey>> subkeys_;
  std::vector<RegValue> values_;
};

class RegistryHive {
 public:
  RegKey& root(RootKey root) { return root == RootKey::HKEY_DYN_DATA ? dyn_data_ : local_machine_; }
  const RegKey& root(RootKey root) const {
    return root == RootKey::HKEY_DYN_DATA ? dyn_data_ : local_machine_;
  }
  // Path from the root, components separated by backslashes ("\ENUM\PCI").
  RegKey& CreateKey(RootKey root, std::string_view path);
  const RegKey* FindKey(RootKey root, std::string_view path) const;

 private:
  RegKey dyn_data_;
  RegKey local_machine_;
};

// The kind of a value as the block tests it.
enum class ValueKind { PlainString, Other, Absent };

// Reads a hive through a root key and at most one current key.
class Registry {
 public:
  explicit Registry(const RegistryHive& hive) : hive_(hive) {}

  // A change to a different root closes the current key.
  void SetRootKey(RootKey root);
  // Never creates. On failure the current key stays what it was.
  bool OpenKey(std::string_view path);
  // The current key's subkey names in enumeration order; none without a key.
  std::vector<std::string> GetKeyNames() const;
  ValueKind GetDataType(std::string_view name) const;
  // Absent or empty data reads as ""; string types read up to their first NUL;
  // any other type with data raises the registry read error.
  std::string ReadString(std::string_view name) const;

 private:
  const RegistryHive& hive_;
  RootKey root_ = RootKey::HKEY_LOCAL_MACHINE;
  const RegKey* current_ = nullptr;
};

// Case-insensitive equality of CP932 names: ASCII letters fold, the second
// byte of a double-byte character is compared as it is.
bool SameRegistryName(std::string_view a, std::string_view b);

}  // namespace k5
