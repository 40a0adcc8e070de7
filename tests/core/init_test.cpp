/*
 * Checks what INIT does to leftover image files and to the program's starting state. The fixture
 * gives the program a fake view, clock and counter, and the tests put files in the folder before
 * calling INIT. The baseline checks show that the clock and counter were read, even when an erase
 * fails.
 */
#include "core/init.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cerrno>

#include "core/program.h"
#include "passes/image_store.h"
#include "platform/errors.h"
#include "platform/file_faults.h"
#include "support/fault_switches.h"
#include "support/frame_fakes.h"
#include "support/temp_dir.h"

namespace k5 {
namespace {

// Members are built from top to bottom, so log has to stand before main, which is constructed from
// it.
struct InitFixture : ::testing::Test {
  test::TempDir dir;
  test::EventLog log;
  test::FakeMainView main{log};
  test::FakeClock time{DayFraction(9, 0, 0, 0), 0};
  test::FixedCounter tsc;
  Program program;
  void SetUp() override {
    program.main = &main;
    program.time = &time;
    program.tsc = &tsc;
  }
  test::FaultSwitchesOff faults_off;
};

TEST_F(InitFixture, ErasesLeftoverImagesOneTo2000Only) {
  // 0 and 2001 lie just outside the range and must survive, while 1 and 2000 are its ends.
  for (const char* name : {"K5I0.BMP", "K5I1.BMP", "K5I7.BMP", "K5I2000.BMP", "K5I2001.BMP", "k5i3.bmp"})
    test::WriteFile(name, "x");
  INIT(program);
  EXPECT_TRUE(test::Exists("K5I0.BMP"));
  EXPECT_FALSE(test::Exists("K5I1.BMP"));
  EXPECT_FALSE(test::Exists("K5I7.BMP"));
  EXPECT_FALSE(test::Exists("K5I2000.BMP"));
  EXPECT_TRUE(test::Exists("K5I2001.BMP"));
#ifdef _WIN32
  EXPECT_FALSE(test::Exists("k5i3.bmp"));  // Windows names ignore case: it was K5I3.BMP
#else
  EXPECT_TRUE(test::Exists("k5i3.bmp"));  // names are exact, as the files were written
#endif
  EXPECT_EQ(program.state.BLINK_STATE, 1);
  EXPECT_EQ(program.state.REPORT_MODE, 0);
  EXPECT_EQ(program.state.CLOCK_BASE_TIME, DayFraction(9, 0, 0, 0));
  EXPECT_EQ(program.state.CLOCK_BASE_TSC, 1000000);
}

TEST_F(InitFixture, AFailedEraseIsReportedAfterTheRestHasRun) {
  for (const char* name : {"K5I1.BMP", "K5I2.BMP"}) test::WriteFile(name, "x");
  FileFaults::Arm(1, EACCES);  // the first erase is refused
  try {
    INIT(program);
    // Reached only if INIT returns without throwing.
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.file_name(), "K5I1.BMP");
    EXPECT_NE(std::string(e.what()).find("ファイルへのアクセスが拒否されました"), std::string::npos);
  }
  EXPECT_TRUE(test::Exists("K5I1.BMP"));
  // The error names the first file, yet the second is gone: INIT keeps the failure and throws it
  // after finishing the other work.
  EXPECT_FALSE(test::Exists("K5I2.BMP"));  // the others are still erased
  EXPECT_EQ(program.state.BLINK_STATE, 1);
  EXPECT_EQ(program.state.CLOCK_BASE_TSC, 1000000);
}

// A folder whose name falls in the erased range neither disappears nor makes INIT throw.
TEST_F(InitFixture, AFolderNamedLikeAnImageIsLeftAlone) {
  ASSERT_TRUE(std::filesystem::create_directory("K5I5.BMP"));
  INIT(program);
  EXPECT_TRUE(test::Exists("K5I5.BMP"));
}

// The name has no limit at 2000; that bound belongs to the clean-up in INIT.
TEST(ImageName, Numbers) {
  EXPECT_EQ(IMAGE_NAME(1), "K5I1.BMP");
  EXPECT_EQ(IMAGE_NAME(612), "K5I612.BMP");
  EXPECT_EQ(IMAGE_NAME(65535), "K5I65535.BMP");
}

}  // namespace
}  // namespace k5
