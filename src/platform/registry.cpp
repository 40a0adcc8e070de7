/*
 * Keeps a tree of named keys and values in memory and reads it through a cursor. RegistryHive
 * walks a path one component at a time from a root key, creating missing keys in CreateKey and
 * giving null in FindKey. Registry holds a pointer into the hive it was given, so that hive must
 * outlive it, and its reads depend on a successful OpenKey beforehand.
 */
#include "platform/registry.h"

#include "platform/cp932.h"
#include "platform/errors.h"

namespace k5 {
namespace {

unsigned char Fold(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Splits "\A\B\" into A, B; empty components are dropped.
std::vector<std::string_view> SplitPath(std::string_view path) {
  // The parts are views into `path` and hold only as long as its characters do.
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

bool SameRegistryName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  bool second_byte = false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    // The second byte can fall in the ASCII letter range: 83 41 and 83 61 are different
    // characters, though 41 and 61 alone would fold together.
    if (second_byte) {
      if (x != y) return false;
      second_byte = false;
      continue;
    }
    if (Fold(x) != Fold(y)) return false;
    // Testing x is enough, because Fold leaves lead bytes alone and so y is the same byte here.
    second_byte = IsLeadByteValue(x);
  }
  return true;
}

const RegKey* RegKey::FindSubkey(std::string_view name) const {
  for (const auto& key : subkeys_)
    if (SameRegistryName(key->name(), name)) return key.get();
  return nullptr;
}

RegKey& RegKey::Subkey(std::string_view name) {
  if (const RegKey* found = FindSubkey(name)) return const_cast<RegKey&>(*found);
  // Keys sit behind unique_ptr, so references handed out earlier stay valid when the vector grows.
  subkeys_.push_back(std::make_unique<RegKey>(std::string(name)));
  return *subkeys_.back();
}

// The pointer leads into the vector itself, so adding a value to this key can invalidate it.
const RegValue* RegKey::FindValue(std::string_view name) const {
  for (const auto& value : values_)
    if (SameRegistryName(value.name, name)) return &value;
  return nullptr;
}

void RegKey::SetValue(std::string_view name, RegType type, std::string data) {
  for (auto& value : values_) {
    if (SameRegistryName(value.name, name)) {
      // A replaced value keeps its place and the spelling of its first name.
      value.type = type;
      value.data = std::move(data);
      return;
    }
  }
  values_.push_back(RegValue{std::string(name), type, std::move(data)});
}

RegKey& RegistryHive::CreateKey(RootKey root_key, std::string_view path) {
  RegKey* key = &root(root_key);
  for (std::string_view part : SplitPath(path)) key = &key->Subkey(part);
  return *key;
}

const RegKey* RegistryHive::FindKey(RootKey root_key, std::string_view path) const {
  const RegKey* key = &root(root_key);
  for (std::string_view part : SplitPath(path)) {
    key = key->FindSubkey(part);
    if (!key) return nullptr;
  }
  return key;
}

void Registry::SetRootKey(RootKey root) {
  if (root == root_) return;
  root_ = root;
  current_ = nullptr;
}

bool Registry::OpenKey(std::string_view path) {
  // The path is taken from the root key, not from the current key.
  const RegKey* key = hive_.FindKey(root_, path);
  if (!key) return false;
  current_ = key;
  return true;
}

std::vector<std::string> Registry::GetKeyNames() const {
  std::vector<std::string> names;
  if (!current_) return names;
  for (const auto& key : current_->subkeys()) names.push_back(key->name());
  return names;
}

ValueKind Registry::GetDataType(std::string_view name) const {
  const RegValue* value = current_ ? current_->FindValue(name) : nullptr;
  if (!value) return ValueKind::Absent;
  // REG_EXPAND_SZ counts as Other here, although ReadString accepts it.
  return value->type == RegType::REG_SZ ? ValueKind::PlainString : ValueKind::Other;
}

std::string Registry::ReadString(std::string_view name) const {
  const RegValue* value = current_ ? current_->FindValue(name) : nullptr;
  // Tested before the type, so a REG_BINARY value without data reads as "" instead of raising.
  if (!value || value->data.empty()) return {};
  if (value->type != RegType::REG_SZ && value->type != RegType::REG_EXPAND_SZ)
    throw Error("レジストリの読み込みに失敗しました: " + ToUtf8(name));
  return value->data.substr(0, value->data.find('\0'));
}

}  // namespace k5
