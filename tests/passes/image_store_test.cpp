// The image store on the fixture canvas, in a temporary folder.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "../support/fake_test_view.h"
#include "core/program.h"
#include "passes/bmp_file.h"
#include "passes/image_store.h"
#include "platform/errors.h"
#include "platform/file_faults.h"
#include "platform/text_file.h"
#include "support/fault_switches.h"
#include "support/temp_dir.h"

namespace k5 {
namespace {

namespace fs = std::filesystem;

using test::ReadFile;
using test::WriteFile;

struct StoreFixture : ::testing::Test {
  StoreFixture() {
    program.test = &view;
    // A picture with every pixel its own: x in red, y in green, both in blue.
    for (int y = 0; y < kClientHeight; ++y)
      for (int x = 0; x < kClientWidth; ++x) view.fixture.pixels[y * kClientWidth + x] = Color(x, y);
  }
  test::FaultSwitchesOff faults_off;
  static uint32_t Color(int x, int y) {
    return static_cast<uint32_t>((x & 0xFF) | (y & 0xFF) << 8 | ((x + y) & 0xFF) << 16);
  }
  test::TempDir folder;
  test::FakeTestView view;
  Program program;
};

TEST_F(StoreFixture, CaptureThenShowGivesBackTheSamePixels) {
  CAPTURE_IMAGE(program);
  EXPECT_EQ(program.state.IMAGE_COUNT, 1);
  ASSERT_EQ(fs::file_size("K5I1.BMP"), 874854u);
  std::string bytes = ReadFile("K5I1.BMP");
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  // Bottom-up rows: the file's last row is the client area's top row; the
  // strip beyond the client area is black.
  const size_t top_row = 54 + static_cast<size_t>(Bitmap::kSide - 1) * Bitmap::kStride;
  EXPECT_EQ(static_cast<uint8_t>(bytes[top_row + 3 * 7 + 2]), 7);      // red of (7, 0)
  EXPECT_EQ(static_cast<uint8_t>(bytes[top_row + 3 * 535]), 0);        // beyond x 531
  EXPECT_EQ(bytes.substr(54, Bitmap::kStride), std::string(Bitmap::kStride, '\0'));  // row y 539
  EXPECT_EQ(program.stats.bytes_written, 874854u);

  std::vector<uint32_t> drawn = view.fixture.pixels;
  view.fixture.Fill(0, 0, kClientWidth, kClientHeight, 0x123456);
  SHOW_IMAGE(program, 1);
  EXPECT_EQ(view.fixture.pixels, drawn);
  EXPECT_EQ(view.repaints, 1);
  EXPECT_EQ(program.stats.bytes_read, 874854u);

  // A second capture is number 2; a new run numbers from 1 again, replacing.
  CAPTURE_IMAGE(program);
  EXPECT_TRUE(FileExists("K5I2.BMP"));
  WriteFile("K5I1.BMP", std::string(2000000, 'x'));
  program.state.IMAGE_COUNT = 0;
  CAPTURE_IMAGE(program);
  EXPECT_EQ(fs::file_size("K5I1.BMP"), 874854u);
}

#ifndef _WIN32
// Pages of a file that are in the page cache.
size_t ResidentPages(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDONLY);
  const size_t size = fs::file_size(name);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> pages((size + page - 1) / page);
  ::mincore(map, size, pages.data());
  ::munmap(map, size);
  ::close(fd);
  size_t resident = 0;
  for (unsigned char p : pages) resident += p & 1;
  return resident;
}

// tmpfs and ramfs keep files in the page cache itself: nothing can be dropped.
bool FolderLivesInMemory() {
  struct statfs fs {};
  if (::statfs(".", &fs) != 0) return false;
  return fs.f_type == 0x01021994 /* tmpfs */ || fs.f_type == static_cast<decltype(fs.f_type)>(0x858458f6) /* ramfs */;
}
#endif

TEST_F(StoreFixture, UncachedCapturesLeaveNothingInThePageCache) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no per-file way to drop cached pages";
#else
  if (FolderLivesInMemory())
    GTEST_SKIP() << "the temporary folder " << folder.path() << " is in memory (tmpfs): its pages cannot be dropped";
  CAPTURE_IMAGE(program);
  const size_t cached = ResidentPages("K5I1.BMP");
  if (cached == 0) GTEST_SKIP() << "this file system keeps no page cache to compare with";
  program.uncached = true;
  CAPTURE_IMAGE(program);
  EXPECT_EQ(ResidentPages("K5I2.BMP"), 0u) << "written normally: " << cached << " pages cached";
  LOAD_IMAGE(program, 2);  // and it still reads back whole
  EXPECT_EQ(program.stats.bytes_read, 874854u);
#endif
}

TEST_F(StoreFixture, LinkUnderTheNameIsReplacedNotFollowed) {
  WriteFile("victim", "keep me");
  std::error_code linked;
  fs::create_symlink("victim", "K5I1.BMP", linked);
  if (linked) GTEST_SKIP() << "no symbolic links here: " << linked.message();
  fs::create_symlink("nowhere", "K5I2.BMP");  // dangling
  CAPTURE_IMAGE(program);
  CAPTURE_IMAGE(program);
  EXPECT_EQ(ReadFile("victim"), "keep me");
  for (const char* name : {"K5I1.BMP", "K5I2.BMP"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << name;
    EXPECT_EQ(fs::file_size(name), 874854u) << name;
  }
  EXPECT_FALSE(fs::exists("nowhere"));
}

TEST_F(StoreFixture, BrokenFilesRaiseErrorsNamingThemAndKeepThePicture) {
  CAPTURE_IMAGE(program);
  const std::string good = ReadFile("K5I1.BMP");
  std::string not_bmp = good;
  not_bmp[0] = 'X';
  std::string deep = good;
  deep[28] = 32;  // 32 bits per pixel
  std::string upside = good;
  upside[25] = static_cast<char>(0xFF);  // height negative: top-down rows
  std::string wide = good;
  wide[18] = static_cast<char>(0x2C);  // 556 x 540 in the header, 540 x 540 bytes behind it
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      {"missing", [](const std::string&) {}},
      {"zero length", [](const std::string& n) { WriteFile(n, ""); }},
      {"truncated", [&](const std::string& n) { WriteFile(n, good.substr(0, 100000)); }},
      {"one byte more", [&](const std::string& n) { WriteFile(n, good + "x"); }},
      {"not a BMP", [&](const std::string& n) { WriteFile(n, not_bmp); }},
      {"other depth", [&](const std::string& n) { WriteFile(n, deep); }},
      {"top-down", [&](const std::string& n) { WriteFile(n, upside); }},
      {"other width", [&](const std::string& n) { WriteFile(n, wide); }},
      {"folder", [](const std::string& n) { fs::create_directory(n); }},
#ifndef _WIN32
      {"pipe", [](const std::string& n) { ::mkfifo(n.c_str(), 0600); }},
#endif
  };
  uint16_t n = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = IMAGE_NAME(++n);
    c.make(name);
    Bitmap before = program.picture;
    try {
      LOAD_IMAGE(program, n);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
    EXPECT_EQ(program.picture.bits, before.bits);
  }
  EXPECT_EQ(program.stats.bytes_read, 0u);
}

TEST_F(StoreFixture, FailingFileOperationRaisesItsError) {
  // Operations of a capture: unlink, create, write, close.
  for (long k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    FileFaults::Arm(k, ENOSPC);
    try {
      CAPTURE_IMAGE(program);
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.os_error(), ENOSPC);
      EXPECT_EQ(e.file_name(), IMAGE_NAME(program.state.IMAGE_COUNT));
    }
  }
  FileFaults::Disarm();
  EXPECT_EQ(program.stats.bytes_written, 0u);
  // Operations of a load: open, read, close; the picture stays as it was.
  program.state.IMAGE_COUNT = 0;
  CAPTURE_IMAGE(program);
  const Bitmap before = program.picture;
  for (long k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    FileFaults::Arm(k, EIO);
    EXPECT_THROW(LOAD_IMAGE(program, 1), IoError);
    EXPECT_EQ(program.picture.bits, before.bits);
  }
  FileFaults::Disarm();
  EXPECT_EQ(program.stats.bytes_read, 0u);
  // A folder in the way cannot be replaced.
  fs::create_directory(IMAGE_NAME(static_cast<uint16_t>(program.state.IMAGE_COUNT + 1)));
  EXPECT_THROW(CAPTURE_IMAGE(program), IoError);
}

TEST_F(StoreFixture, EraseRules) {
  for (int n : {1, 2, 7, 2000, 2001}) WriteFile(IMAGE_NAME(static_cast<uint16_t>(n)), "x");
  ERASE_LEFTOVER_IMAGES();
  for (int n : {1, 2, 7, 2000}) EXPECT_FALSE(fs::exists(IMAGE_NAME(static_cast<uint16_t>(n))));
  EXPECT_TRUE(fs::exists("K5I2001.BMP"));

  for (int n = 1; n <= 3; ++n) WriteFile(IMAGE_NAME(static_cast<uint16_t>(n)), "x");
  WriteFile("K5I4.BMP", "x");
  program.state.IMAGE_COUNT = 3;
  ERASE_RUN_IMAGES(program);
  EXPECT_FALSE(fs::exists("K5I3.BMP"));
  EXPECT_TRUE(fs::exists("K5I4.BMP"));
  EXPECT_EQ(program.state.IMAGE_COUNT, 3);
  // Nothing is tested for existence at the end of a run: a missing file raises.
  try {
    ERASE_RUN_IMAGES(program);
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.os_error(), ENOENT);
    EXPECT_EQ(e.file_name(), "K5I1.BMP");
  }
}

}  // namespace
}  // namespace k5
