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

// A small machine for whole reports: a device named in half-width katakana,
// three devices of one class, a name with HTML's special characters, a BIOS
// node, two device lines that differ only in letter case (one line) and two
// that differ only in a voiced mark (two lines), the display mode and the
// system's version. Texts in CP932.
inline void SmallMachine(RegistryHive& hive) {
  AddDevice(hive, "C29A0000", "PCI\\BRIDGE", {{"CLASS", "System"},
                                              {"DEVICEDESC", "PCI <&> ISA bridge"},
                                              {"REVISIONLEVEL", " 01 "}});
  AddDevice(hive, "C29A0006", "PCI\\BUS0", {{"CLASS", "System"}, {"DEVICEDESC", "PCI bus"}});
  // Differs from the line above in letter case only: the line found first stays.
  AddDevice(hive, "C29A0007", "PCI\\BUS1", {{"CLASS", "SYSTEM"}, {"DEVICEDESC", "pci BUS"}});
  AddDevice(hive, "C29A0001", "ESDI\\DISK1", {{"CLASS", "DiskDrive"}, {"DEVICEDESC", "GENERIC IDE DISK TYPE47"}});
  AddDevice(hive, "C29A0002", "ESDI\\DISK2", {{"CLASS", "DiskDrive"}, {"DEVICEDESC", "GENERIC IDE DISK TYPE46"}});
  AddDevice(hive, "C29A0003", "FLOP\\DISK3", {{"CLASS", "DiskDrive"}, {"DEVICEDESC", "GENERIC NEC FLOPPY DISK"}});
  // ﾃﾞｨｽｸ ﾄﾞﾗｲﾌﾞ and ﾃｨｽｸ ﾄﾞﾗｲﾌﾞ differ in one voiced mark only: two lines.
  AddDevice(hive, "C29A0008", "IDE\\CDROM0", {{"CLASS", "CDROM"}, {"DEVICEDESC", "\xC3\xDE\xA8\xBD\xB8 \xC4\xDE\xD7\xB2\xCC\xDE"}});
  AddDevice(hive, "C29A0009", "IDE\\CDROM1", {{"CLASS", "CDROM"}, {"DEVICEDESC", "\xC3\xA8\xBD\xB8 \xC4\xDE\xD7\xB2\xCC\xDE"}});
  // ﾌﾟﾗｸﾞ ｱﾝﾄﾞ ﾌﾟﾚｲ ﾓﾆﾀ
  AddDevice(hive, "C29A0004", "MONITOR\\DEFAULT",
            {{"CLASS", "Monitor"}, {"DEVICEDESC", "\xCC\xDF\xD7\xB8\xDE \xB1\xDD\xC4\xDE \xCC\xDF\xDA\xB2 \xD3\xC6\xC0"}});
  AddDevice(hive, "C29A0005", "ROOT\\BIOS",
            {{"CLASS", "System"},
             {"BIOSNAME", "Award"},
             {"BIOSVERSION", "4.51PG"},
             {"BIOSDATE", "07/15/97"},
             {"COMPUTERNAME", "\xB6\xC5-PC"},  // ｶﾅ-PC
             {"MACHINETYPE", "IBM PC/AT"}});
  RegKey& display = hive.CreateKey(RootKey::HKEY_LOCAL_MACHINE, "\\CONFIG\\0001\\DISPLAY\\SETTINGS");
  display.SetString("RESOLUTION", "1024,768");
  display.SetString("REFRESHRATE", "60");
  display.SetString("BITSPERPIXEL", "16");
  RegKey& version = hive.CreateKey(RootKey::HKEY_LOCAL_MACHINE, "\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION");
  version.SetString("PRODUCTNAME", "Windows 98");
  version.SetString("VERSIONNUMBER", "4.10.1998");
}

}  // namespace k5::testing
