// A system source for tests: a hive built in code, a fixed folder and CPUID
// readings that can fault.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/system_source.h"

namespace k5::testing {

struct FakeSystem : SystemSource {
  std::function<void(RegistryHive&)> build = [](RegistryHive&) {};
  std::string folder = "/home/test/kavro5";
  // "GenuineIntel", signature 0x652
  uint32_t ebx = 0x756E6547, edx = 0x49656E69, ecx = 0x6C65746E, signature = 0x652;
  bool ebx_faults = false, edx_faults = false, ecx_faults = false, signature_faults = false;
  std::string cpuid_order;  // which registers were read, in order

  RegistryHive ReadRegistry() override {
    RegistryHive hive;
    build(hive);
    return hive;
  }
  std::string CurrentFolder() override { return folder; }
  uint32_t CPUID_EBX() override { return Read('B', ebx, ebx_faults); }
  uint32_t CPUID_EDX() override { return Read('D', edx, edx_faults); }
  uint32_t CPUID_ECX() override { return Read('C', ecx, ecx_faults); }
  uint32_t CPUID_SIGNATURE() override { return Read('S', signature, signature_faults); }

 private:
  uint32_t Read(char name, uint32_t value, bool faults) {
    cpuid_order += name;
    if (faults) throw std::runtime_error("privileged instruction");
    return value;
  }
};

// One device node with its hardware key and the values under it.
inline void AddDevice(RegistryHive& hive, const std::string& node, const std::string& hardware_key,
                      const std::vector<std::pair<std::string, std::string>>& values) {
  hive.CreateKey(RootKey::HKEY_DYN_DATA, "\\CONFIG MANAGER\\ENUM\\" + node).SetString("HARDWAREKEY", hardware_key);
  RegKey& key = hive.CreateKey(RootKey::HKEY_LOCAL_MACHINE, "\\ENUM\\" + hardware_key);
  for (const auto& [name, text] : values) key.SetString(name, text);
}

}  // namespace k5::testing
