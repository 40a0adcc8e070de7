/*
 * Checks the system information block line by line. A test describes a machine in FakeSystem,
 * mostly through a `build` function that fills a registry hive; Run has WRITE_SYSINFO write the
 * block into a temporary report and splits the file back into lines. The expected lists thus cover
 * reading, cleaning, sorting, removing duplicates and framing in one go. CPU_TEXT and the Registry
 * reader, on which the block rests, also have direct tests.
 */
#include "report/sysinfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/program.h"
#include "platform/cp932.h"
#include "platform/errors.h"
#include "../support/fake_system.h"

namespace k5 {
namespace {

using testing::AddDevice;
using testing::FakeSystem;

// Expected texts and registry values are written in UTF-8 in the source but compared as CP932, the
// encoding of the report.
std::string J(const char* utf8) { return ToCp932(utf8); }

// Runs the block into a temporary report and gives back its lines (CP932).
class SysinfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test processes that run at the same time from writing
    // to one another's file.
    path_ = std::filesystem::temp_directory_path() /
            ("k5_sysinfo_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    program_ = std::make_unique<Program>();
    program_->system = &system_;
    program_->state.CLOCK_TEXT = "448.27M";
  }
  // Runs after successful tests too, so Abandon must also accept a report that Run has already
  // closed.
  void TearDown() override {
    // A block that raised left the report open, and Windows removes no open file.
    program_->state.REPORT.Abandon();
    std::filesystem::remove(path_);
  }

  // Mode 0 gives the text report's block with heading and closing line, mode 1 the HTML report's
  // block without them. A test may call this several times, as Create starts the file anew.
  std::vector<std::string> Run(uint16_t mode) {
    program_->state.REPORT_MODE = mode;
    program_->state.REPORT.Create(path_.string());
    WRITE_SYSINFO(*program_);
    program_->state.REPORT.Close();
    // Binary mode keeps Windows from turning CR LF into LF, which would hide a wrong line end.
    std::ifstream in(path_, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find("\r\n", pos);
      // EXPECT and a break instead of ASSERT, which GoogleTest allows only in functions returning
      // void. Without the break, `end + 2` would wrap around and the loop would start over.
      EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
      if (end == std::string::npos) break;
      lines.push_back(text.substr(pos, end - pos));
      pos = end + 2;
    }
    return lines;
  }

  std::filesystem::path path_;
  // Declared before program_, which points to it, so it is destroyed after the Program.
  FakeSystem system_;
  std::unique_ptr<Program> program_;
};

// The three figures are the first three hex digits of the signature, filled with zeros to at least
// three: 0x652 gives 6/5/2, 0x10676 gives 1/0/6 and 0x5 gives 0/0/5. A signature of 0 or an empty
// clock leaves its part out together with the colon, and without both there are no brackets.
TEST(CpuText, Signatures) {
  struct {
    uint32_t signature;
    const char* clock;
    const char* text;
  } const cases[] = {
      {0x652, "448.27M", "GenuineIntel(6/5/2:448.27MHz)"},
      {0x10676, "2.3945G", "GenuineIntel(1/0/6:2.3945GHz)"},
      {0x5, "233.86M", "GenuineIntel(0/0/5:233.86MHz)"},
      {0, "448.27M", "GenuineIntel(448.27MHz)"},
      {0x652, "", "GenuineIntel(6/5/2)"},  // no time-stamp counter
      {0, "", "GenuineIntel"},
  };
  for (const auto& c : cases) EXPECT_EQ(CPU_TEXT("GenuineIntel", c.signature, c.clock), c.text) << c.signature;
}

// A fault in one read costs only that read's share. EBX, EDX and ECX hold four letters each of the
// vendor name, so a failing ECX turns "ntel" into blanks and a failing EBX does the same to
// "Genu". A failing signature counts as 0 and drops the family figures.
TEST_F(SysinfoTest, CpuidReadsAreGuardedOneByOne) {
  struct {
    bool ebx, edx, ecx, signature;
    const char* line;
  } const cases[] = {
      {false, false, false, false, "# CPU          : GenuineIntel(6/5/2:448.27MHz)"},
      {false, false, true, false, "# CPU          : GenuineI    (6/5/2:448.27MHz)"},
      {true, false, false, true, "# CPU          :     ineIntel(448.27MHz)"},
  };
  for (const auto& c : cases) {
    system_.ebx_faults = c.ebx;
    system_.edx_faults = c.edx;
    system_.ecx_faults = c.ecx;
    system_.signature_faults = c.signature;
    // The log grows with each run, so it is emptied to show the order of this run alone: ECX, EDX,
    // EBX, then the signature.
    system_.cpuid_order.clear();
    auto lines = Run(1);
    EXPECT_EQ(system_.cpuid_order, "CDBS");
    // The machine has no registry entries here, which leaves the two lines that do not come from
    // the registry.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.line);
    EXPECT_EQ(lines[1], "# Current Dir  : /home/test/kavro5");
  }
}

// A hive with every case the walk must tell apart.
void BuildWalkHive(RegistryHive& hive) {
  // The first text names the node under HKEY_DYN_DATA, the second the hardware key it points to
  // under \ENUM in HKEY_LOCAL_MACHINE. Half-width kana must come out full-width, and the revision
  // loses its surrounding blanks and tab: " \t01 " is shown as (Rev.01).
  AddDevice(hive, "0001", "PCI\\MEDIA", {{"CLASS", "MEDIA"}, {"DEVICEDESC", J("ｻｳﾝﾄﾞ Audio")}, {"REVISIONLEVEL", " \t01 "}});
  // The class is longer than its ten-byte field and is cut to "SCSIAdapte". A revision of blanks
  // alone counts as none, so no brackets follow.
  AddDevice(hive, "0002", "PCI\\SCSI", {{"CLASS", "SCSIAdapter"}, {"DEVICEDESC", "Host adapter"}, {"REVISIONLEVEL", "  "}});
  // Not plain strings: the node or the key gives no line.
  hive.CreateKey(RootKey::HKEY_DYN_DATA, "\\CONFIG MANAGER\\ENUM\\0003")
      .SetValue("HARDWAREKEY", RegType::REG_EXPAND_SZ, "PCI\\MEDIA");
  // The device has a description but no CLASS string, so "hidden" must not appear anywhere.
  AddDevice(hive, "0004", "PCI\\DWORDCLASS", {{"DEVICEDESC", "hidden"}});
  hive.CreateKey(RootKey::HKEY_LOCAL_MACHINE, "\\ENUM\\PCI\\DWORDCLASS").SetValue("CLASS", RegType::REG_DWORD, "\x01\0\0\0");
  hive.CreateKey(RootKey::HKEY_DYN_DATA, "\\CONFIG MANAGER\\ENUM\\0005");  // no hardware key
  // Points to a hardware key that does not exist. The walk must pass over it and go on with the
  // nodes behind it.
  hive.CreateKey(RootKey::HKEY_DYN_DATA, "\\CONFIG MANAGER\\ENUM\\0006").SetString("HARDWAREKEY", "PCI\\GONE");
  AddDevice(hive, "0007", "PCI\\VGA1", {{"CLASS", "DISPLAY"}, {"DEVICEDESC", "Display A"}});
  AddDevice(hive, "0008", "PCI\\VGA2", {{"CLASS", "DISPLAY"}, {"DEVICEDESC", "display b"}});
  AddDevice(hive, "0009", "PCI\\VGA3", {{"CLASS", "DISPLAY"}, {"DEVICEDESC", "Display C"}, {"REVISIONLEVEL", "A1"}});
  AddDevice(hive, "000A", "PCI\\VGA4", {{"CLASS", "DISPLAY"}, {"DEVICEDESC", "DISPLAY A"}});  // case-only duplicate
  // Two nodes describe the same board, so the lines for BIOS, computer name and machine type are
  // found twice and must each appear once. Their class gives no device line of its own: "System
  // board" is not in the expected list.
  for (const char* node : {"000B", "000C"})
    AddDevice(hive, node, std::string("ROOT\\BOARD\\") + node,
              {{"CLASS", "SYSTEM"}, {"DEVICEDESC", "System board"}, {"BIOSNAME", J("ﾊﾞｲｵｽ")},
               {"BIOSVERSION", "1.0"}, {"BIOSDATE", "2001/01/01"}, {"COMPUTERNAME", J("ｹｲｿｸ")},
               {"MACHINETYPE", "PC-9821"}});
  // There is no RESOLUTION here, so the line starts directly with "(60 Hz)" and lacks the "#
  // Display Mode : " head, which comes with the resolution.
  RegKey& display = hive.CreateKey(RootKey::HKEY_LOCAL_MACHINE, "\\CONFIG\\0001\\DISPLAY\\SETTINGS");
  display.SetString("REFRESHRATE", "60");
  display.SetString("BITSPERPIXEL", "16");
  // Without a product name, only " Version 4.10.2222" remains, and its leading blank sorts it to
  // the top.
  hive.CreateKey(RootKey::HKEY_LOCAL_MACHINE, "\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION")
      .SetString("VERSIONNUMBER", "4.10.2222");
}

TEST_F(SysinfoTest, WalkSortsBlanksAndFrames) {
  system_.build = BuildWalkHive;
  // The class field is ten bytes, filled with '-', and ": " makes it twelve. When the next line
  // has the same class, those twelve bytes become blanks, which is why two display lines begin
  // with twelve spaces.
  std::vector<std::string> expected = {
      "[SYSTEM INFORMATION]",
      " Version 4.10.2222",
      "(60 Hz)/16 Bits Color",
      J("# BIOS         : バイオス 1.0(2001/01/01)"),
      J("# Computer Name: ケイソク"),
      "# CPU          : GenuineIntel(6/5/2:448.27MHz)",
      "# Current Dir  : /home/test/kavro5",
      "# Machine Type : PC-9821",
      "DISPLAY---: Display A",
      "            display b",
      "            Display C (Rev.A1)",
      J("MEDIA-----: サウンド Audio (Rev.01)"),
      "SCSIAdapte: Host adapter",
      std::string(60, '-'),
  };
#ifdef _WIN32
  // The system's Japanese table ranks '(' after the '#' lines.
  std::rotate(expected.begin() + 2, expected.begin() + 3, expected.begin() + 8);
#endif
  EXPECT_EQ(Run(0), expected);
  // The HTML report's block: the same lines without heading and closing line.
  EXPECT_EQ(Run(1), std::vector<std::string>(expected.begin() + 1, expected.end() - 1));
}

// Lines that the Japanese collation ranks alike but that differ in more than
// letter case are both kept; a case-only twin is dropped.
TEST_F(SysinfoTest, OnlyCaseOnlyTwinsAreDuplicates) {
  // Katakana against hiragana and full-width against half-width letters are the pairs that the
  // collation may rank alike. Of the five names only "a" goes, as it differs from "A" in letter
  // case alone, so four remain.
  system_.build = [](RegistryHive& hive) {
    const char* names[] = {"ディスプレイ", "でぃすぷれい", "Ａ", "A", "a"};
    int node = 1;
    for (const char* name : names) {
      const std::string id = "00" + std::to_string(10 + node++);
      AddDevice(hive, id, "PCI\\MON" + id, {{"CLASS", "MONITOR"}, {"DEVICEDESC", J(name)}});
    }
  };
  std::vector<std::string> devices;
  // Takes the lines with the class written out as well as those with it blanked; both prefixes are
  // 12 bytes long, so substr(12) leaves the bare name.
  for (const std::string& line : Run(1))
    if (line.rfind("MONITOR---: ", 0) == 0 || line.rfind("            ", 0) == 0) devices.push_back(line.substr(12));
  // The order among names that rank alike is not what is tested here, so both lists are sorted by
  // bytes before the comparison.
  std::sort(devices.begin(), devices.end());
  std::vector<std::string> expected = {J("ディスプレイ"), J("でぃすぷれい"), J("Ａ"), "A"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(devices, expected);
}

TEST_F(SysinfoTest, ControlCharactersInTheFolderNameBecomeUnderscores) {
  // A CR or LF in the name would otherwise split the line in the report. ESC, DEL and tab are
  // replaced too, one underscore for each byte, while the blank and the Japanese text stay.
  system_.folder = "/tmp/a\nb\rc\x1b[31md\x7f\te " + J("計測");
  std::vector<std::string> lines = Run(0);
  const std::string expected = "# Current Dir  : /tmp/a_b_c_[31md__e " + J("計測");
  EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end());
  // Looking at single bytes is sound in CP932, as the second byte of a character is 0x40 or higher
  // and never 0x7F.
  for (const std::string& line : lines)
    for (char c : line) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << line;
}

// Each part depends on its own value: a product name without a version gives "#  Windows 98", and
// a resolution without refresh rate or colour depth gives just the pixels. No empty brackets or
// separators remain.
TEST_F(SysinfoTest, MissingKeysLeaveTheirLinesOut) {
  system_.build = [](RegistryHive& hive) {
    hive.CreateKey(RootKey::HKEY_LOCAL_MACHINE, "\\CONFIG\\0001\\DISPLAY\\SETTINGS").SetString("RESOLUTION", "1024,768");
    hive.CreateKey(RootKey::HKEY_LOCAL_MACHINE, "\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION")
        .SetString("ProductName", "Windows 98");
  };
  auto lines = Run(1);
  const std::vector<std::string> expected = {
      "#  Windows 98",
      "# CPU          : GenuineIntel(6/5/2:448.27MHz)",
      "# Current Dir  : /home/test/kavro5",
      "# Display Mode : 1024,768 Pixels",
  };
  EXPECT_EQ(lines, expected);
}

// Blanking looks at bytes only: a device class that starts like the processor
// line loses its field under it.
TEST_F(SysinfoTest, BlankingLooksAtBytesOnly) {
  system_.folder = "";
  system_.build = [](RegistryHive& hive) {
    // The class is cut to the ten bytes "# CPU     ", which are also the first ten bytes of the
    // processor line above it. The field is therefore blanked although the two lines have nothing
    // else in common.
    AddDevice(hive, "1", "A\\1", {{"CLASS", "# CPU     x"}, {"DEVICEDESC", "x"}});
  };
  // An empty folder name still gives its line, with nothing after the colon.
  const std::vector<std::string> expected = {
      "# CPU          : GenuineIntel(6/5/2:448.27MHz)",
      "            x",
      "# Current Dir  : ",
  };
  EXPECT_EQ(Run(1), expected);
}

// A description of the wrong type is an error that ends the block, while a CLASS of the wrong type
// merely hides the device. The message must name the value, so that the user can find it in the
// registry.
TEST_F(SysinfoTest, NonStringValueIsARegistryReadError) {
  system_.build = [](RegistryHive& hive) {
    AddDevice(hive, "1", "PCI\\X", {{"CLASS", "NET"}});
    hive.CreateKey(RootKey::HKEY_LOCAL_MACHINE, "\\ENUM\\PCI\\X").SetValue("DEVICEDESC", RegType::REG_BINARY, "\x01\x02");
  };
  try {
    Run(0);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("DEVICEDESC"), std::string::npos) << e.what();
  }
}

TEST(Registry, KeysValuesAndTheCurrentKey) {
  RegistryHive hive;
  // The reference is still used after further keys are created, so the hive must not move its keys
  // when it grows.
  RegKey& a = hive.CreateKey(RootKey::HKEY_LOCAL_MACHINE, "\\Enum\\B");
  hive.CreateKey(RootKey::HKEY_LOCAL_MACHINE, "\\Enum\\A");
  // Text ends at the first NUL: of these seven bytes ReadString gives back "abc". The type counts
  // as Other, yet the value can be read as a string.
  a.SetValue("Expand", RegType::REG_EXPAND_SZ, std::string("abc\0def", 7));
  a.SetValue("EmptyDword", RegType::REG_DWORD, "");
  a.SetValue("Dword", RegType::REG_DWORD, "\x05\0\0\0");
  hive.CreateKey(RootKey::HKEY_DYN_DATA, "\\Only").SetString("V", "dyn");

  Registry r(hive);
  r.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
  // Neither letter case nor a trailing backslash matters in a path.
  ASSERT_TRUE(r.OpenKey("\\ENUM\\"));
  EXPECT_EQ(r.GetKeyNames(), (std::vector<std::string>{"B", "A"}));  // as added, not sorted
  ASSERT_TRUE(r.OpenKey("\\enum\\b"));
  EXPECT_FALSE(r.OpenKey("\\ENUM\\C"));  // a failed open keeps the current key
  EXPECT_EQ(r.ReadString("EXPAND"), "abc");
  EXPECT_EQ(r.GetDataType("expand"), ValueKind::Other);
  EXPECT_EQ(r.GetDataType("missing"), ValueKind::Absent);
  // A value of another type but without data reads as an empty string; only one that holds data
  // raises an error, as the next line shows.
  EXPECT_EQ(r.ReadString("EmptyDword"), "");
  EXPECT_THROW(r.ReadString("Dword"), Error);
  r.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);  // same root: the key stays
  EXPECT_EQ(r.ReadString("Expand"), "abc");
  r.SetRootKey(RootKey::HKEY_DYN_DATA);  // another root closes it
  // With no key open, reading gives an empty string and listing gives no names, neither of them an
  // error.
  EXPECT_EQ(r.ReadString("Expand"), "");
  EXPECT_TRUE(r.GetKeyNames().empty());
  // \ENUM exists only under the other root, so a path is looked up in the current root alone.
  EXPECT_FALSE(r.OpenKey("\\ENUM"));
  ASSERT_TRUE(r.OpenKey("\\ONLY"));
  EXPECT_EQ(r.ReadString("v"), "dyn");
  EXPECT_EQ(hive.FindKey(RootKey::HKEY_LOCAL_MACHINE, "\\ENUM\\C"), nullptr);  // opening never creates
}

}  // namespace
}  // namespace k5
