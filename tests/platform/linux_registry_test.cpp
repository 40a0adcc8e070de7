/*
 * Fills a registry hive from folders laid out like a Linux root and checks what a reader of the
 * old key layout gets back. The tests before the last pass FillRegistryFromLinux a folder, machine
 * facts and optional display settings; Devices then follows device nodes to their hardware keys,
 * and Read fetches single values. The last test writes the block for the running machine to a
 * temporary file and checks its labels.
 */
#include "platform/linux_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "core/program.h"
#include "platform/cp932.h"
#include "platform/system_source.h"
#include "report/sysinfo.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace k5 {
namespace {

using Values = std::map<std::string, std::string>;

// Fixed facts keep the expected values independent of the machine running the tests: "testhost"
// comes back as COMPUTERNAME, "6.1.0-test" as VERSIONNUMBER, and "x86_64" as MACHINETYPE where DMI
// gives none.
const MachineFacts kFacts{"testhost", "6.1.0-test", "x86_64"};

// Every device of the hive by hardware key, with its values read as the block reads them.
std::map<std::string, Values> Devices(const RegistryHive& hive) {
  std::map<std::string, Values> devices;
  Registry r(hive);
  r.SetRootKey(RootKey::HKEY_DYN_DATA);
  r.OpenKey("\\CONFIG MANAGER\\ENUM\\");
  for (const std::string& node : r.GetKeyNames()) {
    // A second reader per node, so that r stays on the list while n changes root.
    Registry n(hive);
    n.SetRootKey(RootKey::HKEY_DYN_DATA);
    EXPECT_TRUE(n.OpenKey("\\CONFIG MANAGER\\ENUM\\" + node));
    std::string hardware_key = n.ReadString("HARDWAREKEY");
    // HARDWAREKEY must be read before this switch: the node lives under HKEY_DYN_DATA, the values
    // it points to under HKEY_LOCAL_MACHINE.
    n.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(n.OpenKey("\\ENUM\\" + hardware_key)) << hardware_key;
    // The entry is made even if no value follows, so the size checks in the tests also count
    // devices without values. Nodes sharing a hardware key would count once.
    Values& v = devices[hardware_key];
    for (const char* name : {"CLASS", "DEVICEDESC", "REVISIONLEVEL", "BIOSNAME", "BIOSVERSION", "BIOSDATE",
                             "COMPUTERNAME", "MACHINETYPE"}) {
      // Checked for every name on every device, so also for those that read back empty, such as
      // BIOSNAME on a disk.
      EXPECT_NE(n.GetDataType(name), ValueKind::Other) << name;
      std::string text = n.ReadString(name);
      // Absent and empty values look the same here, which lets the tests compare whole maps.
      if (!text.empty()) v[name] = text;
    }
  }
  return devices;
}

// "(no key)" tells a missing key apart from a key whose value is empty.
std::string Read(const RegistryHive& hive, const char* path, const char* name) {
  Registry r(hive);
  r.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
  return r.OpenKey(path) ? r.ReadString(name) : "(no key)";
}

TEST(LinuxRegistry, FixtureTreeWithBrokenFilesAndNoDmi) {
  RegistryHive hive = FillRegistryFromLinux(std::string(test::kFixtures) + "/linux_tree", kFacts, std::nullopt);
  auto devices = Devices(hive);

  const auto& bridge = devices.at("PCI\\VEN_8086&DEV_1237\\0000:00:00.0");
  EXPECT_EQ(bridge.at("CLASS"), "SYSTEM");
  EXPECT_EQ(bridge.at("REVISIONLEVEL"), "02");
  const std::string& name = bridge.at("DEVICEDESC");
#ifdef KAVRO5_HAVE_LIBPCI
  EXPECT_NE(name.find("440FX"), std::string::npos) << name;  // from pci.ids
#else
  EXPECT_EQ(name, "PCI vendor 8086 device 1237");
#endif
  EXPECT_EQ(devices.at("PCI\\VEN_8086&DEV_2415\\0000:00:05.0").at("CLASS"), "MEDIA");
  const auto& scsi = devices.at("PCI\\VEN_1AF4&DEV_BEEF\\0000:00:06.0");
  EXPECT_EQ(scsi.at("CLASS"), "SCSIADAPTER");
  EXPECT_EQ(scsi.count("REVISIONLEVEL"), 0u);
  EXPECT_NE(scsi.at("DEVICEDESC").find("BEEF"), std::string::npos);  // no name in pci.ids

  // Comparing the whole map also fails on an unexpected extra value, not just on a wrong one.
  const Values disk{{"CLASS", "DISKDRIVE"}, {"DEVICEDESC", "QEMU HARDDISK"}, {"REVISIONLEVEL", "2.5+"}};
  EXPECT_EQ(devices.at("ESDI\\SDA"), disk);  // cut at its NUL bytes
  const Values optical{{"CLASS", "CDROM"}, {"DEVICEDESC", ToCp932("DVD??ROM ドライブ ?")}};
  EXPECT_EQ(devices.at("SCSI\\SR0"), optical);  // broken UTF-8 and a character CP932 lacks
  const Values keyboard{{"CLASS", "KEYBOARD"}, {"DEVICEDESC", "AT Translated Set 2 keyboard"}};
  EXPECT_EQ(devices.at("INPUT\\INPUT1"), keyboard);
  EXPECT_EQ(devices.at("INPUT\\INPUT3").at("CLASS"), "MOUSE");
  // Without DMI the BIOS name comes from the tree's ACPI table, and there is no BIOSVERSION or
  // BIOSDATE.
  const Values board{{"CLASS", "SYSTEM"},           {"DEVICEDESC", "System board"},
                     {"BIOSNAME", "BOCHS"},         {"COMPUTERNAME", "testhost"},
                     {"MACHINETYPE", "x86_64"}};
  EXPECT_EQ(devices.at("ROOT\\SYSTEMBOARD\\0000"), board);
  // No broken PCI device, loop device or power button; nothing else.
  EXPECT_EQ(devices.size(), 8u);

  const char* version = "\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION";
  std::string product = Read(hive, version, "PRODUCTNAME");
  EXPECT_EQ(product.substr(0, 20), "Test \"Linux\" xxxxxxx");
  EXPECT_EQ(product.size(), 200u);  // the overlong name is cut
  EXPECT_EQ(Read(hive, version, "VERSIONNUMBER"), "6.1.0-test");
  // No display settings were passed in, so the key itself must be absent.
  EXPECT_EQ(Read(hive, "\\CONFIG\\0001\\DISPLAY\\SETTINGS", "RESOLUTION"), "(no key)");
}

TEST(LinuxRegistry, DmiAndDisplay) {
  RegistryHive hive =
      FillRegistryFromLinux(std::string(test::kFixtures) + "/linux_tree_dmi", kFacts, DisplaySettings{1024, 768, 60, 24});
  auto devices = Devices(hive);
  // ASSERT, because begin() below must not be dereferenced on an empty map.
  ASSERT_EQ(devices.size(), 1u);
  const Values board{{"CLASS", "SYSTEM"},
                     {"DEVICEDESC", "System board"},
                     {"BIOSNAME", "SeaBIOS"},
                     {"BIOSVERSION", "1.16.2-debian-1.16.2-1"},
                     {"BIOSDATE", "04/01/2014"},
                     {"COMPUTERNAME", "testhost"},
                     {"MACHINETYPE", "QEMU Standard PC (i440FX + PIIX, 1996)"}};
  EXPECT_EQ(devices.begin()->second, board);
  const char* settings = "\\CONFIG\\0001\\DISPLAY\\SETTINGS";
  // Width and height share one text, joined by a comma; 60 and 24 become values of their own.
  EXPECT_EQ(Read(hive, settings, "RESOLUTION"), "1024,768");
  EXPECT_EQ(Read(hive, settings, "REFRESHRATE"), "60");
  EXPECT_EQ(Read(hive, settings, "BITSPERPIXEL"), "24");
  EXPECT_EQ(Read(hive, "\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION", "PRODUCTNAME"),
            "Debian GNU/Linux 12 (bookworm)");
}

TEST(LinuxRegistry, NothingToReadStillNamesTheMachine) {
  // The root folder does not exist and the facts are empty: filling must still succeed and give
  // the system board.
  RegistryHive hive = FillRegistryFromLinux(std::string(test::kFixtures) + "/no_such_tree", MachineFacts{}, std::nullopt);
  auto devices = Devices(hive);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices.begin()->second.at("BIOSNAME"), "Unknown");
}

// One BIOS line for every user of a machine: DMI's files are world-readable;
// ACPI tables are read only where anyone may read them (root would read
// tables closed to others and report another line than its users).
TEST(LinuxRegistry, TheBiosLineIsTheSameForEveryUser) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    const char* dmi_vendor;  // nullptr: no DMI data
    fs::perms table_mode;
    const char* expected;
  };
  const fs::perms world = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const Case cases[] = {
      {"DMI first", "SeaBIOS", fs::perms::owner_read, "SeaBIOS"},
      {"a table anyone may read", nullptr, world, "BOCHS"},
      {"a table for root alone", nullptr, fs::perms::owner_read, "Unknown"},
      {"a table for root and its group", nullptr, fs::perms::owner_read | fs::perms::group_read, "Unknown"},
  };
  for (const Case& c : cases) {
    test::TempDir tree;
    fs::create_directories("sys/firmware/acpi/tables");
    const fs::path table = "sys/firmware/acpi/tables/FACP";
    fs::copy_file(fs::path(test::kFixtures) / "linux_tree" / table, table);
    // The test owns the file and could read it even at owner_read alone, so "Unknown" must follow
    // from the mode bits, not from a failed open. Group read is not enough either; others_read
    // decides.
    fs::permissions(table, c.table_mode);
    if (c.dmi_vendor) {
      fs::create_directories("sys/class/dmi/id");
      // The temporary stream closes at the end of this statement, so the text is on disk before
      // the tree is read. The line end must not show up in BIOSNAME.
      std::ofstream(fs::path("sys/class/dmi/id/bios_vendor")) << c.dmi_vendor << "\n";
    }
    auto devices = Devices(FillRegistryFromLinux(tree.path().string(), kFacts, std::nullopt));
    EXPECT_EQ(devices.at("ROOT\\SYSTEMBOARD\\0000").at("BIOSNAME"), c.expected) << c.what;
  }
}

// A disk without a model is shown by its folder's name: a line end or other
// control character there must not reach a report line.
TEST(LinuxRegistry, DiskNamesWithControlCharactersStayOneLine) {
  test::TempDir tree;
  // The second name holds three characters to replace, 0x01, 0x7F and a backslash, hence "sr___0".
  // A backslash left in would split the registry key. The empty device folders supply no model.
  for (const char* name : {"sd\nb", "sr\x01\x7f\\0"})
    std::filesystem::create_directories(std::filesystem::path("sys/block") / name / "device");
  auto devices = Devices(FillRegistryFromLinux(tree.path().string(), kFacts, std::nullopt));
  EXPECT_EQ(devices.at("ESDI\\SD_B").at("DEVICEDESC"), "Disk drive sd_b");
  EXPECT_EQ(devices.at("SCSI\\SR___0").at("DEVICEDESC"), "Optical drive sr___0");
}

// The block as this machine gives it, for the log.
TEST(LinuxRegistry, RealBlockOfThisMachine) {
  // Declared before the program, which keeps a pointer to it, so it is destroyed after it.
  LinuxSystemSource system;
  auto program = std::make_unique<Program>();
  program->system = &system;
  program->state.CLOCK_TEXT = "2.3945G";
  // The process id keeps test runs at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("k5_real_block_" + std::to_string(::getpid()));
  program->state.REPORT.Create(path.string());
  WRITE_SYSINFO(*program);
  // Closing comes before reading, so that buffered text has reached the file.
  program->state.REPORT.Close();
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(path);
  // The report is in CP932; it is converted for the log and the searches below, which check labels
  // only because the values differ by machine.
  std::string utf8 = ToUtf8(text.str());
  std::cout << utf8;
  EXPECT_NE(utf8.find("# CPU          : "), std::string::npos);
  EXPECT_NE(utf8.find("# BIOS         : "), std::string::npos);
  EXPECT_NE(utf8.find("# Machine Type : "), std::string::npos);
}

}  // namespace
}  // namespace k5
