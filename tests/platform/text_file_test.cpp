#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_faults.h"
#include "../support/fault_switches.h"
#include "../support/report_fakes.h"

namespace k5 {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

std::vector<std::string> ReadAllLines(const std::string& name) {
  TextFile file;
  file.OpenRead(name);
  std::vector<std::string> lines;
  std::string line;
  while (!file.Eof()) {
    EXPECT_TRUE(file.ReadLine(line));
    lines.push_back(line);
  }
  EXPECT_FALSE(file.ReadLine(line));
  file.Close();
  return lines;
}

// Lines longer than the 64 KiB read buffer are handed over whole; what follows
// them in the buffer must not be lost or shifted.
TEST(TextFile, ReadsLinesOfAnyLengthAroundTheBuffer) {
  TempDir folder;
  const size_t k = 64 * 1024;
  const std::vector<size_t> lengths = {0, 1, k - 2, k - 1, k, k + 1, 3 * k + 7, 5, 0, 2 * k};
  for (const char* end : {"\r\n", "\n"}) {
    std::string bytes;
    std::vector<std::string> expected;
    for (size_t i = 0; i < lengths.size(); ++i) {
      expected.push_back(std::string(lengths[i], static_cast<char>('a' + i)));
      bytes += expected.back() + end;
    }
    bytes += "tail";  // no final line end
    expected.push_back("tail");
    WriteFile("lines.txt", bytes);
    EXPECT_EQ(ReadAllLines("lines.txt"), expected) << "line end " << (end[0] == '\r' ? "CR LF" : "LF");
  }
}

TEST(TextFile, LongWritesKeepTheirOrderWithBufferedOnes) {
  TempDir folder;
  const std::string big(200000, 'x');
  TextFile file;
  file.Create("out.txt");
  file.Write("head");
  file.WriteLine(big);
  file.WriteLine("tail");
  file.Close();
  EXPECT_EQ(ReadFile("out.txt"), "head" + big + "\r\ntail\r\n");
}

TEST(TextFile, FailuresNameTheirFile) {
  TempDir folder;
  struct Case {
    const char* name;
    int error;
    std::string file;
    void (*operation)();
  };
  WriteFile("a.txt", "a");
  WriteFile("b.txt", "b");
  std::filesystem::create_directory("dir");
  const Case cases[] = {
      {"open a missing file", ENOENT, "missing.txt", [] { TextFile f; f.OpenRead("missing.txt"); }},
      {"read a folder", EISDIR, "dir", [] { TextFile f; f.OpenRead("dir"); }},
      {"rename onto a taken name", EEXIST, "b.txt", [] { RenameFile("a.txt", "b.txt"); }},
      {"erase a missing file", ENOENT, "gone.txt", [] { EraseFile("gone.txt"); }},
      {"disk full at close", ENOSPC, "/dev/full",
       [] { TextFile f; f.Create("/dev/full"); f.WriteLine("x"); f.Close(); }},
      {"disk full at sync", ENOSPC, "/dev/full",
       [] { TextFile f; f.Create("/dev/full"); f.WriteLine("x"); f.Sync(); }},
      {"disk full on a long line", ENOSPC, "/dev/full",
       [] { TextFile f; f.Create("/dev/full"); f.Write(std::string(100000, 'x')); }},
  };
  for (const Case& c : cases) {
    try {
      c.operation();
      ADD_FAILURE() << c.name << ": no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.os_error(), c.error) << c.name;
      EXPECT_EQ(e.file_name(), c.file) << c.name;
      EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << c.name;
    }
  }
  EXPECT_EQ(ReadFile("a.txt"), "a");
  EXPECT_EQ(ReadFile("b.txt"), "b");
}

TEST(TextFile, ArmedFaultFailsExactlyTheChosenOperation) {
  TempDir folder;
  test::FaultSwitchesOff faults_off;
  FileFaults::Arm(3, EIO);  // create, write, then the line end
  TextFile file;
  file.Create("f.txt");
  file.Write("x");
  try {
    file.Write("\r\n");
    ADD_FAILURE() << "the third operation did not fail";
  } catch (const IoError& e) {
    EXPECT_EQ(e.os_error(), EIO);
    EXPECT_EQ(e.file_name(), "f.txt");
  }
  file.Write("y");  // only the chosen operation fails
  file.Close();
  FileFaults::Disarm();
  EXPECT_EQ(ReadFile("f.txt"), "xy");
}

// Leaving a file after an error: what is buffered reaches the disk only when
// no write to this very file failed (after a failed write its bytes may be
// half there, and more would be written behind a gap).
TEST(TextFile, LeavingAfterAnErrorKeepsOnlyWhatIsSound) {
  struct Case {
    const char* what;
    long fail_at;  // 0: the error was elsewhere
    const char* kept;
  } cases[] = {
      {"error elsewhere", 0, "ab"},
      {"this file's write failed", 3, ""},  // create, "a", then "b" fails
  };
  for (const Case& c : cases) {
    TempDir folder;
    FileFaults::Arm(c.fail_at, EIO);
    TextFile file;
    file.Create("f.txt");
    file.Write("a");
    try {
      file.Write("b");
    } catch (const IoError&) {
    }
    FileFaults::Disarm();
    file.CloseKeepingWhatIsSound();
    EXPECT_FALSE(file.is_open()) << c.what;
    EXPECT_EQ(ReadFile("f.txt"), c.kept) << c.what;
  }
}

}  // namespace
}  // namespace k5

namespace k5 {
namespace {

// Renames on file systems without rename flags: through a hard link where
// links work, else a plain rename; the new name is never overwritten.
TEST(TextFile, RenameOnFileSystemsWithoutFlagsOrLinks) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows renames without replacing in one call (MoveFileExW): no flags, no links to fall back from";
#endif
  struct Case {
    const char* what;
    int flags_error, link_error;
    bool target_exists;
    int error;  // 0: the rename succeeds
  } const cases[] = {
      {"flags and links work", 0, 0, false, 0},
      {"no flags: link and unlink", EINVAL, 0, false, 0},
      {"no flags, links refused (EPERM)", EINVAL, EPERM, false, 0},
      {"no flags, links unsupported", EINVAL, EOPNOTSUPP, false, 0},
      {"no rename flags call, no links", ENOSYS, ENOSYS, false, 0},
      {"no flags, no links, name taken", EINVAL, EPERM, true, EEXIST},
      {"no flags, link fails otherwise", EINVAL, EACCES, false, EACCES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    WriteFile("a.txt", "old runs");
    if (c.target_exists) WriteFile("b.txt", "taken");
    test::FaultSwitchesOff faults_off;
    FileFaults::rename_flags_error = c.flags_error;
    FileFaults::link_error = c.link_error;
    int error = 0;
    try {
      RenameFile("a.txt", "b.txt");
    } catch (const IoError& e) {
      error = e.os_error();
    }
    EXPECT_EQ(error, c.error);
    if (c.error == 0) {
      EXPECT_FALSE(test::Exists("a.txt"));
      EXPECT_EQ(ReadFile("b.txt"), "old runs");
    } else {
      EXPECT_EQ(ReadFile("a.txt"), "old runs");
      if (c.target_exists) {
        EXPECT_EQ(ReadFile("b.txt"), "taken");
      }
    }
  }
}

}  // namespace
}  // namespace k5
