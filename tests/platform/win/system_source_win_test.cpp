// The Windows system information read into the old layout, from a test key
// that stands in for HARDWARE\DESCRIPTION\System (the Win9x-era values are
// absent under Wine, and the real key is not ours to write).
#include "platform/win/system_source_win.h"

#include <gtest/gtest.h>

#include <algorithm>

// The old root keys' names are macros in the Win32 headers: take them first.
namespace {
constexpr k5::RootKey kDynData = k5::RootKey::HKEY_DYN_DATA;
constexpr k5::RootKey kLocalMachine = k5::RootKey::HKEY_LOCAL_MACHINE;
}  // namespace

#include <windows.h>

#include "platform/cp932.h"

namespace k5 {
namespace {

constexpr wchar_t kTestKey[] = L"Software\\KAVRO5 tests\\System";

void Put(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr), 0);
  RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(h);
}

class WinRegistryTest : public ::testing::Test {
 protected:
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KAVRO5 tests"); }
  RegistryHive Fill(const std::optional<DisplaySettings>& display = std::nullopt) {
    return FillRegistryFromWindows({HKEY_CURRENT_USER, kTestKey, /*devices=*/false}, display);
  }
};

std::string Value(const RegistryHive& hive, const char* path, const char* name) {
  Registry registry(hive);
  registry.SetRootKey(kLocalMachine);
  if (!registry.OpenKey(path)) return "<no key>";
  return registry.ReadString(name);
}

TEST_F(WinRegistryTest, BiosProcessorAndBoardGoWhereTheBlockReadsThem) {
  const std::wstring bios = std::wstring(kTestKey) + L"\\BIOS";
  Put(bios, L"BIOSVendor", L"ﾊﾞｲｵｽ Inc.");
  Put(bios, L"BIOSVersion", L"1.0\r\nsplit");  // a line end must not split a report line
  Put(bios, L"BIOSReleaseDate", L"01/02/2003");
  Put(bios, L"SystemManufacturer", L"計測");
  Put(bios, L"SystemProductName", L"PC-9821");
  Put(std::wstring(kTestKey) + L"\\CentralProcessor\\0", L"ProcessorNameString", L"Test CPU @ 1GHz");
  const RegistryHive hive = Fill(DisplaySettings{1024, 768, 60, 32});

  const char* board = "\\ENUM\\ROOT\\SYSTEMBOARD\\0000";
  EXPECT_EQ(Value(hive, board, "BIOSNAME"), ToCp932("ﾊﾞｲｵｽ Inc."));
  EXPECT_EQ(Value(hive, board, "BIOSVERSION"), "1.0__split");
  EXPECT_EQ(Value(hive, board, "BIOSDATE"), "01/02/2003");
  EXPECT_EQ(Value(hive, board, "MACHINETYPE"), ToCp932("計測 PC-9821"));
  EXPECT_FALSE(Value(hive, board, "COMPUTERNAME").empty());
  EXPECT_EQ(Value(hive, "\\ENUM\\ROOT\\PROCESSOR\\0", "DEVICEDESC"), "Test CPU @ 1GHz");
  EXPECT_EQ(Value(hive, "\\ENUM\\ROOT\\PROCESSOR\\0", "CLASS"), "PROCESSOR");
  EXPECT_EQ(Value(hive, kDisplayPath, "RESOLUTION"), "1024,768");
  EXPECT_EQ(Value(hive, kDisplayPath, "REFRESHRATE"), "60");
  EXPECT_EQ(Value(hive, kDisplayPath, "BITSPERPIXEL"), "32");
  EXPECT_NE(Value(hive, kVersionPath, "VERSIONNUMBER").find('.'), std::string::npos);

  // Every device node points at a key of the Enum tree.
  Registry registry(hive);
  registry.SetRootKey(kDynData);
  ASSERT_TRUE(registry.OpenKey(kEnumPath));
  EXPECT_EQ(registry.GetKeyNames().size(), 2u);
}

TEST_F(WinRegistryTest, MissingValuesAreLeftOutAndTheBiosIsUnknown) {
  const RegistryHive hive = Fill();
  const char* board = "\\ENUM\\ROOT\\SYSTEMBOARD\\0000";
  EXPECT_EQ(Value(hive, board, "BIOSNAME"), "Unknown");
  EXPECT_EQ(Value(hive, board, "BIOSDATE"), "");
  EXPECT_FALSE(Value(hive, board, "MACHINETYPE").empty()) << "the processor architecture stands in";
  EXPECT_EQ(Value(hive, kDisplayPath, "RESOLUTION"), "<no key>");
}

TEST_F(WinRegistryTest, LongTextsAreCutBetweenCharacters) {
  // 255 bytes at most, and never the lead byte of a character without its trail.
  const std::string kanji = ToCp932("計");
  struct Case {
    size_t ascii;          // bytes before the character
    std::string expected;  // what BIOSNAME holds
  } cases[] = {
      {253, std::string(253, 'A') + kanji},  // ends at byte 255 exactly
      {254, std::string(254, 'A')},          // would end at byte 256: left out whole
      {255, std::string(255, 'A')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ascii);
    Put(std::wstring(kTestKey) + L"\\BIOS", L"BIOSVendor", std::wstring(c.ascii, L'A') + L"計測");
    EXPECT_EQ(Value(Fill(), "\\ENUM\\ROOT\\SYSTEMBOARD\\0000", "BIOSNAME"), c.expected);
  }
}

TEST(WinSystemSource, WindowsElevenIsNamedFromItsBuildNumber) {
  struct Case {
    const char* product_name;
    unsigned long major, build;
    const char* expected;
  } cases[] = {
      {"Windows 10 Pro", 10, 22000, "Windows 11 Pro"},  // the first Windows 11 build
      {"Windows 10 Home", 10, 26100, "Windows 11 Home"},
      {"Microsoft Windows 10", 10, 22631, "Microsoft Windows 11"},
      {"Windows 10 Pro", 10, 19045, "Windows 10 Pro"},
      {"Windows 10 Pro", 10, 21999, "Windows 10 Pro"},
      {"Windows Server 2025 Datacenter", 10, 26100, "Windows Server 2025 Datacenter"},
      {"Windows 8.1 Pro", 6, 9600, "Windows 8.1 Pro"},
      {"", 10, 22631, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WindowsProductName(c.product_name, c.major, c.build), c.expected) << c.product_name << " " << c.build;
}

TEST(WinSystemSource, DevicesOfTheRunningSystemHaveClassesAndNames) {
  const RegistryHive hive = FillRegistryFromWindows({}, std::nullopt);
  Registry registry(hive);
  registry.SetRootKey(kDynData);
  ASSERT_TRUE(registry.OpenKey(kEnumPath));
  size_t devices = 0;
  bool mixed_case = false;
  for (const std::string& node : registry.GetKeyNames()) {
    registry.SetRootKey(kDynData);
    registry.OpenKey(kEnumPath + node);
    std::string key = registry.ReadString("HARDWAREKEY");
    registry.SetRootKey(kLocalMachine);
    ASSERT_TRUE(registry.OpenKey("\\ENUM\\" + key)) << key;
    const std::string device_class = registry.ReadString("CLASS");
    EXPECT_FALSE(device_class.empty()) << key;
    // The system stores its classes in mixed case (Display, Monitor, System).
    if (key.rfind("ROOT\\PROCESSOR\\", 0) != 0 && key.rfind("ROOT\\SYSTEMBOARD\\", 0) != 0)
      mixed_case |= std::any_of(device_class.begin(), device_class.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    ++devices;
  }
  EXPECT_TRUE(mixed_case) << "device classes are kept as the system stores them";
  EXPECT_GE(devices, 2u) << "the system board and at least one device";
  EXPECT_FALSE(WinSystemSource().CurrentFolder().empty());
}

}  // namespace
}  // namespace k5
