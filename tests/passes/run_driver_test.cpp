#include "passes/run_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "core/program.h"
#include "platform/cp932.h"
#include "platform/errors.h"
#include "report/reports.h"
#include "support/fake_system.h"
#include "support/frame_fakes.h"
#include "support/report_fakes.h"
#include "support/temp_dir.h"

namespace k5 {
namespace {

using test::EventLog;

// Pass slots that leave a mark in the log and move the fixture's clock on:
// pass k takes k seconds, the [FPS] phase six. The third returns a square count.
EventLog* g_log = nullptr;
test::FakeClock* g_clock = nullptr;
void Mark(const char* what) { g_log->push_back(what); }
PassTable InstrumentedPasses() {
  return PassTable{
      [](Program&) { Mark("pass1"); g_clock->Advance(1); },
      [](Program&) { Mark("pass2"); g_clock->Advance(2); },
      [](Program&) -> uint16_t { Mark("pass3"); g_clock->Advance(3); return 17; },
      [](Program&, uint16_t n) { Mark(n == 17 ? "pass4(17)" : "pass4(?)"); g_clock->Advance(4); },
      [](Program&) { Mark("pass5 read"); g_clock->Advance(5); },
      [](Program&) { Mark("pass5 fps"); g_clock->Advance(6); },
  };
}

// A time-stamp counter that runs at 2394.56789 MHz on the fixture's clock,
// from a large start, so that only a baseline taken in the run gives that rate.
class ClockedCounter : public CycleCounter {
 public:
  explicit ClockedCounter(test::FakeClock& clock) : clock_(clock) {}
  bool Available() const override { return true; }
  long double Read() override { return 5e12L + clock_.now * 86400 * 2394.56789e6L; }

 private:
  test::FakeClock& clock_;
};

struct DriverFixture : ::testing::Test {
  test::TempDir dir;
  EventLog log;
  test::FakeMainView main{log};
  test::RecordingTestView window{log};
  // Time passes only in the passes and in the display work, which takes far
  // longer than any pass: a timing step that counted it would show it.
  test::FakeClock time{DayFraction(12, 0, 0, 0), 0};
  ClockedCounter tsc{time};
  testing::FakeSystem system;
  Program program;

  void SetUp() override {
    g_log = &log;
    g_clock = &time;
    main.on_display = [this] { time.Advance(100); };
    program.main = &main;
    program.test = &window;
    program.time = &time;
    program.tsc = &tsc;
    program.system = &system;
    // The baseline of program start, an hour before the run.
    program.state.CLOCK_BASE_TSC = 0;
    program.state.CLOCK_BASE_TIME = DayFraction(11, 0, 0, 0);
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
      "pass2",             "set TIME2=2.00", "pass3",          "pass4(17)", "set TIME4=4.00",
      "pass5 read",        "set TIME5=5.00", "pass5 fps",      "hide test", "timer on"};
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
  // The banner text, byte for byte: 20 single-byte characters, twelve
  // double-byte ones, eight spaces.
  const std::string banner =
      "KAVRO5 Working...   "
      "\x82\x6A\x82\x60\x82\x75\x82\x71\x82\x6E\x82\x54\x8C\x76\x91\xAA\x92\x86\x81\x42\x81\x42\x81\x42"
      "        ";
  ASSERT_EQ(banner.size(), 52u);
  EXPECT_EQ(program.state.BANNER_TEXT, banner);
  EXPECT_EQ(program.state.BANNER_POS, 1);
}

TEST_F(DriverFixture, TimingStepsShowEachPassAndTheTotal) {
  Button1Click(program, InstrumentedPasses());
  // Each read-out holds its own pass's seconds and nothing of the display work
  // around it, so the total is 1 + 2 + 3 + 4 + 5.
  const char* shown[] = {"1.00", "2.00", "3.00", "4.00", "5.00"};
  const Control readouts[] = {Control::TIME1, Control::TIME2, Control::TIME3, Control::TIME4, Control::TIME5};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(main.texts[readouts[k]], shown[k]) << test::ControlName(readouts[k]);
  EXPECT_EQ(main.texts[Control::TIMEALL], "15.00");
  EXPECT_LT(IndexOf("set TIMEALL=1.00"), IndexOf("pass2"));
  EXPECT_LT(IndexOf("set TIMEALL=3.00"), IndexOf("pass3"));
  EXPECT_LT(IndexOf("set TIMEALL=6.00"), IndexOf("pass4(17)"));
}

// The clock baseline is taken after the display work of steps 1 to 6 and
// before Pass I; the end-of-run reading comes before the reports, whose CPU
// line carries this run's rate.
TEST_F(DriverFixture, ClockBaselineAndEndOfRunReadingFrameTheRun) {
  PassTable passes = InstrumentedPasses();
  passes.pass1 = [](Program& p) {
    Mark(p.state.CLOCK_BASE_TIME == g_clock->now &&
                 p.state.CLOCK_BASE_TSC == 5e12L + g_clock->now * 86400 * 2394.56789e6L
             ? "baseline taken"
             : "no baseline");
    g_clock->Advance(1);
  };
  Button1Click(program, passes);
  IndexOf("baseline taken");
  EXPECT_EQ(program.state.CLOCK_TEXT, "2.3945G");
  bool found = false;
  for (const std::string& line : test::CrLfLines(test::ReadFile("KAVRO5.TXT")))
    if (line.rfind("# CPU", 0) == 0) {
      found = true;
      EXPECT_EQ(line, "# CPU          : GenuineIntel(6/5/2:2.3945GHz)");
    }
  EXPECT_TRUE(found) << "no CPU line in the text report";
}

TEST_F(DriverFixture, EachTimingStepCatchesTheScreenUpAfterThePassIsTimed) {
  Button1Click(program, InstrumentedPasses());
  // A picture the frame pacing held back is shown between the pass's end
  // reading and its read-out: in no pass's time.
  std::vector<std::string> after;
  for (size_t i = 0; i + 1 < log.size(); ++i)
    if (log[i] == "finish frame") after.push_back(log[i - 1] + " / " + log[i + 1]);
  const std::vector<std::string> expected = {
      "pass1 / set TIME1=1.00", "pass2 / set TIME2=2.00", "pass3 / set TIME3=3.00",
      "pass4(17) / set TIME4=4.00", "pass5 read / set TIME5=5.00"};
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

TEST_F(DriverFixture, ALeftoverBackupStopsTheRunBeforePassI) {
  for (const auto& pair : {std::pair{"KAVRO5.TXT", "KAVRO5$.TXT"}, std::pair{"KAVRO5.HTM", "KAVRO5$.HTM"}}) {
    SCOPED_TRACE(pair.second);
    log.clear();
    test::WriteFile(pair.first, "new\r\n");
    test::WriteFile(pair.second, "older runs\r\n");
    try {
      Button1Click(program, InstrumentedPasses());
      ADD_FAILURE() << "the run went on";
    } catch (const LeftoverBackupError& e) {
      EXPECT_EQ(e.file_name(), pair.second);
    }
    EXPECT_EQ(std::find(log.begin(), log.end(), "pass1"), log.end());
    EXPECT_TRUE(main.timer_on);
    EXPECT_EQ(test::ReadFile(pair.second), "older runs\r\n");
    std::remove(pair.first);
    std::remove(pair.second);
  }
  // A backup without its report is what a stop between rename and create leaves;
  // the report stage goes on from it, so START does too.
  test::WriteFile("KAVRO5$.TXT", "older runs\r\n");
  Button1Click(program, InstrumentedPasses());
  IndexOf("pass1");
}

TEST_F(DriverFixture, RunAcrossMidnightShowsPositiveTimes) {
  // The display work takes no time here, and the run starts half a second
  // before midnight, so midnight falls inside Pass I.
  main.on_display = nullptr;
  time.now = DayFraction(23, 59, 59, 500);
  PassTable passes = InstrumentedPasses();
  passes.pass1 = [](Program& p) {
    Mark(p.state.PASS_START > DayFraction(23, 59, 59, 0) ? "pass1 from before midnight" : "pass1 elsewhere");
    g_clock->Advance(1);
  };
  Button1Click(program, passes);
  IndexOf("pass1 from before midnight");
  const char* shown[] = {"1.00", "2.00", "3.00", "4.00", "5.00"};
  const Control readouts[] = {Control::TIME1, Control::TIME2, Control::TIME3, Control::TIME4, Control::TIME5};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(main.texts[readouts[k]], shown[k]) << test::ControlName(readouts[k]);
  EXPECT_EQ(main.texts[Control::TIMEALL], "15.00");
}

}  // namespace
}  // namespace k5
