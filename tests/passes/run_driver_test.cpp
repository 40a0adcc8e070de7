#include "passes/run_driver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/program.h"
#include "platform/cp932.h"
#include "platform/errors.h"
#include "support/frame_fakes.h"
#include "support/temp_dir.h"

namespace k5 {
namespace {

using test::EventLog;

// Pass slots that only leave a mark in the log; the third returns a square count.
EventLog* g_log = nullptr;
void Mark(const char* what) { g_log->push_back(what); }
PassTable InstrumentedPasses() {
  return PassTable{
      [](Program&) { Mark("pass1"); },
      [](Program&) { Mark("pass2"); },
      [](Program&) -> uint16_t { Mark("pass3"); return 17; },
      [](Program&, uint16_t n) { Mark(n == 17 ? "pass4(17)" : "pass4(?)"); },
      [](Program&) { Mark("pass5 read"); },
      [](Program&) { Mark("pass5 fps"); },
  };
}

struct DriverFixture : ::testing::Test {
  test::TempDir dir;
  EventLog log;
  test::RecordingMainView main{log};
  test::RecordingTestView window{log};
  // Every reading moves the clock on by one second.
  test::SteppingTime time{DayFraction(12, 0, 0, 0), 1.0L / 86400};
  test::FixedCounter tsc;
  Program program;

  void SetUp() override {
    g_log = &log;
    program.main = &main;
    program.test = &window;
    program.time = &time;
    program.tsc = &tsc;
  }
  size_t IndexOf(const std::string& event) {
    auto it = std::find(log.begin(), log.end(), event);
    EXPECT_NE(it, log.end()) << event;
    return static_cast<size_t>(it - log.begin());
  }
};

TEST_F(DriverFixture, StepsRunInOrder) {
  Button1Click(program, InstrumentedPasses());
  const std::vector<std::string> order = {
      "set STAT=12:34:56", "set TIME1=0.00", "set TIME5=0.00", "show test", "timer off",
      "set MHZ=- BUSY -",  "set AT=!",       "repaint",        "pass1",     "set TIME1=1.00",
      "pass2",             "set TIME2=1.00", "pass3",          "pass4(17)", "set TIME4=1.00",
      "pass5 read",        "set TIME5=1.00", "pass5 fps",      "hide test", "timer on"};
  size_t last = 0;
  for (const auto& event : order) {
    size_t at = IndexOf(event);
    EXPECT_GE(at, last) << event << " came too early";
    last = at;
  }
  EXPECT_EQ(main.texts[Control::STAT], "12:34:56" + ToCp932(" → ") + "12:34:56");
  EXPECT_EQ(main.texts[Control::Button2], ToCp932("計測結果をインターネット上に発表する"));
  EXPECT_TRUE(main.timer_on);
  EXPECT_FALSE(window.visible);
  EXPECT_TRUE(program.run_completed);
  EXPECT_EQ(program.state.BANNER_TEXT.size(), 52u);
  EXPECT_EQ(program.state.BANNER_POS, 1);
}

TEST_F(DriverFixture, TimingStepsShowEachPassAndTheTotal) {
  Button1Click(program, InstrumentedPasses());
  // Each pass sees exactly one clock step (the restart is read after the display
  // work), so each shows 1.00 and the total climbs with them.
  for (Control c : {Control::TIME1, Control::TIME2, Control::TIME3, Control::TIME4, Control::TIME5})
    EXPECT_EQ(main.texts[c], "1.00") << test::ControlName(c);
  EXPECT_EQ(main.texts[Control::TIMEALL], "5.00");
  EXPECT_LT(IndexOf("set TIMEALL=1.00"), IndexOf("pass2"));
  EXPECT_LT(IndexOf("set TIMEALL=2.00"), IndexOf("pass3"));
}

TEST_F(DriverFixture, EachTimingStepCatchesTheScreenUpAfterThePassIsTimed) {
  Button1Click(program, InstrumentedPasses());
  // A picture the frame pacing held back is shown between the pass's end
  // reading and its read-out: in no pass's time.
  std::vector<std::string> after;
  for (size_t i = 0; i + 1 < log.size(); ++i)
    if (log[i] == "finish frame") after.push_back(log[i - 1] + " / " + log[i + 1]);
  const std::vector<std::string> expected = {
      "pass1 / set TIME1=1.00", "pass2 / set TIME2=1.00", "pass3 / set TIME3=1.00",
      "pass4(17) / set TIME4=1.00", "pass5 read / set TIME5=1.00"};
  EXPECT_EQ(after, expected);
}

TEST_F(DriverFixture, SecondRunKeepsTotalAndFpsUntilReplaced) {
  main.texts[Control::TIMEALL] = "42.00";
  main.texts[Control::FPS] = "31.00";
  PassTable passes = InstrumentedPasses();
  passes.pass1 = [](Program& p) {
    Mark(p.main->Text(Control::TIMEALL) == "42.00" && p.main->Text(Control::FPS) == "31.00"
             ? "kept" : "reset");
  };
  Button1Click(program, passes);
  IndexOf("kept");
}

TEST_F(DriverFixture, AFailedRunReturnsToIdleAndErasesItsImages) {
  PassTable passes = InstrumentedPasses();
  passes.pass3 = [](Program& p) -> uint16_t {
    // Two work images exist, then the pass fails.
    for (const char* name : {"K5I1.BMP", "K5I2.BMP"}) test::WriteFile(name, "x");
    p.state.IMAGE_COUNT = 3;  // the third was never written
    throw Error("disk full");
  };
  EXPECT_THROW(Button1Click(program, passes), Error);
  EXPECT_FALSE(window.visible);
  EXPECT_TRUE(main.timer_on);
  EXPECT_FALSE(test::Exists("K5I1.BMP"));
  EXPECT_FALSE(test::Exists("K5I2.BMP"));
  EXPECT_FALSE(program.run_completed);
  EXPECT_NE(main.texts[Control::Button2], ToCp932("計測結果をインターネット上に発表する"));
}

TEST_F(DriverFixture, RunAcrossMidnightShowsPositiveTimes) {
  test::SteppingTime late{DayFraction(23, 59, 59, 0), 1.0L / 86400};
  program.time = &late;
  Button1Click(program, InstrumentedPasses());
  for (Control c : {Control::TIME1, Control::TIME2, Control::TIME3, Control::TIME4, Control::TIME5})
    EXPECT_EQ(main.texts[c], "1.00") << test::ControlName(c);
}

}  // namespace
}  // namespace k5
