/*
 * Drives the clock meter with scripted times of day and cycle counts and checks the figure it
 * derives from them. A baseline stores one time and one count; later readings are measured against
 * that pair, and cycles divided by elapsed time give the clock rate. Meter wires the fakes into a
 * Program, and both fakes draw from the queues in Readings and write to its shared log. The queues
 * have to be filled before the call that reads them. The later tests cover times of day that wrap
 * at midnight or are set by hand.
 */
#include "core/clock_meter.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <stdexcept>

#include "core/program.h"
#include "support/fake_clock.h"
#include "support/fake_main_view.h"

namespace k5 {
namespace {

// Readings come from queues; the log shows the order they were taken in.
struct Readings {
  std::deque<long double> times, counts;
  std::string log;
};

class FakeCounter : public CycleCounter {
 public:
  FakeCounter(Readings& r, bool available) : r_(r), available_(available) {}
  bool Available() const override { return available_; }
  long double Read() override {
    // Taking the front of an empty deque is undefined, so a reading the test did not plan for
    // throws instead.
    if (r_.counts.empty()) throw std::logic_error("unexpected counter reading");
    r_.log += 'C';
    long double c = r_.counts.front();
    r_.counts.pop_front();
    return c;
  }

 private:
  Readings& r_;
  bool available_;
};

struct Meter {
  explicit Meter(bool tsc = true) : time(readings.times, readings.log), counter(readings, tsc) {
    program = std::make_unique<Program>();
    program->main = &view;
    program->time = &time;
    program->tsc = &counter;
    program->state.BLINK_STATE = +1;
    view.texts[Control::AT] = "@";
  }
  // Assigning the queues drops leftover readings, whereas Tick appends to what is there.
  void Baseline(long double t, long double c) {
    readings.times = {t};
    readings.counts = {c};
    ClockBaselineAtStart(*program);
  }
  void Tick(long double t, long double c) {
    readings.times.push_back(t);
    readings.counts.push_back(c);
    TIMER_EVENT(*program);
  }
  // Declared before time and counter, which are constructed from it; members are initialised in
  // the order of declaration.
  Readings readings;
  test::FakeMainView view;
  test::FakeClock time;
  FakeCounter counter;
  std::unique_ptr<Program> program;
  RunState& s() { return program->state; }
};

const long double kNoon = DayFraction(12, 0, 0, 0);
const long double kSecond = 1.0L / 86400.0L;

// Figures are cut, not rounded: 699.999 stays 699.99M. From 700 MHz on, the text is in GHz with
// four decimals, so 2394.56789 gives 2.3945G.
TEST(ClockMeter, ClockTextTable) {
  struct {
    long double mhz;
    const char* text;
  } const cases[] = {
      {233.8689L, "233.86M"}, {699.999L, "699.99M"}, {700.0L, "0.7000G"}, {2394.56789L, "2.3945G"},
  };
  for (const auto& c : cases) EXPECT_EQ(ClockText(c.mhz), c.text) << static_cast<double>(c.mhz);
}

TEST(ClockMeter, BaselinesTakeTheirReadingsInOrder) {
  Meter m;
  m.Baseline(kNoon, 5);
  // T is a reading of the clock and C one of the counter. The baseline at the start reads the time
  // first, the one at the run the counter first.
  EXPECT_EQ(m.readings.log, "TC");
  m.readings.log.clear();
  m.readings.times = {kNoon + kSecond};
  m.readings.counts = {7};
  ClockBaselineAtRun(*m.program);
  EXPECT_EQ(m.readings.log, "CT");
  EXPECT_EQ(m.s().CLOCK_BASE_TSC, 7);
  EXPECT_EQ(m.s().CLOCK_BASE_TIME, kNoon + kSecond);
}

TEST(ClockMeter, TicksShowTheAverageAndBlink) {
  Meter m;
  m.Baseline(kNoon, 1e9L);
  const char* at[] = {"@", "", "@", ""};
  for (int i = 1; i <= 4; ++i) {
    // The average runs from the baseline, not from the last tick: after i seconds, i * 2394567890
    // cycles give 2394.56789 MHz at each step.
    m.Tick(kNoon + i * kSecond, 1e9L + i * 2394567890.0L);
    EXPECT_EQ(m.view.Text(Control::MHZ), "2.3945GHz") << i;
    EXPECT_EQ(m.view.Text(Control::AT), at[i - 1]) << i;
    EXPECT_EQ(m.s().BLINK_STATE, i % 2 ? -1 : +1) << i;
  }
  EXPECT_EQ(m.s().CLOCK_TEXT, "2.3945G");
  EXPECT_EQ(m.s().CLOCK_BASE_TSC, 1e9L);  // ticks never move a good baseline
}

TEST(ClockMeter, NegativeFigureReBaselinesAndChangesNothingElse) {
  Meter m;
  m.Baseline(DayFraction(23, 59, 59, 0), 1e9L);
  // Half a second and 224136000 cycles.
  m.Tick(DayFraction(23, 59, 59, 500), 1e9L + 224136000.0L);  // 448.272 MHz
  ASSERT_EQ(m.view.Text(Control::MHZ), "448.27MHz");
  m.readings.log.clear();
  // Midnight: the time of day starts again at 0; the re-baseline reads again.
  m.readings.times = {DayFraction(0, 0, 0, 500), DayFraction(0, 0, 0, 501)};
  m.readings.counts = {1e9L + 448270000.0L, 1e9L + 448718270.0L};
  TIMER_EVENT(*m.program);
  // The first pair is the tick's own reading, which comes out negative; the second pair becomes
  // the new baseline.
  EXPECT_EQ(m.readings.log, "TCTC");
  EXPECT_EQ(m.view.Text(Control::MHZ), "448.27MHz");
  EXPECT_EQ(m.view.Text(Control::AT), "@");
  // Still the value left by the first tick, so the rejected tick did not blink.
  EXPECT_EQ(m.s().BLINK_STATE, -1);
  EXPECT_EQ(m.s().CLOCK_TEXT, "448.27M");
  EXPECT_EQ(m.s().CLOCK_BASE_TIME, DayFraction(0, 0, 0, 501));
  EXPECT_EQ(m.s().CLOCK_BASE_TSC, 1e9L + 448718270.0L);
  // The next tick measures from the new baseline.
  m.Tick(DayFraction(0, 0, 1, 501), 1e9L + 448718270.0L + 1234567800.0L);
  // One second after the new baseline, 1234567800 cycles make 1234.5678 MHz.
  EXPECT_EQ(m.view.Text(Control::MHZ), "1.2345GHz");
}

// With no time elapsed there is nothing to divide by. Unlike a negative figure, this does not move
// the baseline either.
TEST(ClockMeter, ZeroElapsedTimeLeavesTheMeterStill) {
  Meter m;
  m.Baseline(kNoon, 1e9L);
  m.Tick(kNoon + kSecond, 1e9L + 1234567800.0L);
  m.Tick(kNoon, 3e9L);  // the clock went back to the baseline exactly
  EXPECT_EQ(m.view.Text(Control::MHZ), "1.2345GHz");
  EXPECT_EQ(m.view.Text(Control::AT), "@");
  EXPECT_EQ(m.s().BLINK_STATE, -1);
  EXPECT_EQ(m.s().CLOCK_BASE_TSC, 1e9L);
}

TEST(ClockMeter, EndOfRunAcrossMidnightIsPositive) {
  Meter m;
  m.readings.counts = {1e9L};
  m.readings.times = {DayFraction(23, 59, 0, 0)};
  ClockBaselineAtRun(*m.program);
  m.view.texts[Control::MHZ] = "- BUSY -";
  m.readings.counts = {1e9L + 120 * 1234567800.0L};
  m.readings.times = {DayFraction(0, 1, 0, 0)};
  // The time of day runs from 23:59 to 0:01, a negative difference until a day is added; that
  // gives 120 s, which the second argument confirms.
  ClockEndOfRun(*m.program, 120.0);
  EXPECT_EQ(m.readings.log, "CTCT");
  EXPECT_EQ(m.s().CLOCK_TEXT, "1.2345G");
  EXPECT_GT(m.s().CLOCK_MHZ, 0);
  EXPECT_EQ(m.view.Text(Control::MHZ), "- BUSY -");  // the reading leaves the read-outs alone
  // A counter that went back gives no figure rather than a negative one.
  m.readings.counts = {5.0L};
  m.readings.times = {DayFraction(0, 2, 0, 0)};
  // From 23:59 to 0:02 is 180 s, so the lengths agree and only the count of 5, below the baseline,
  // withholds the figure.
  ClockEndOfRun(*m.program, 180.0);
  EXPECT_EQ(m.s().CLOCK_TEXT, "");
}

// A time of day that went back during the run looks like midnight; the
// monotonic length of the run tells the two apart.
TEST(ClockMeter, EndOfRunTrustsAWrappedTimeOnlyWhenTheMonotonicLengthAgrees) {
  // Adding a day must give about the monotonic length. A clock set back from 0:00:30 to 0:00:20
  // would make 86390 s against 50, and one set forward 3720 s against 120. A gap of 0.9 s is
  // accepted and one of 2 s is not. When the time of day did not go back, the monotonic length is
  // not consulted, so 0.0 does no harm in the last case.
  struct Case {
    const char* what;
    long double base, end;  // times of day
    double steady;          // seconds on the monotonic clock
    const char* text;
  } const cases[] = {
      {"midnight", DayFraction(23, 59, 0, 0), DayFraction(0, 1, 0, 0), 120.0, "1.2345G"},
      {"midnight, readings 0.9 s apart", DayFraction(23, 59, 0, 0), DayFraction(0, 1, 0, 0), 120.9,
       "1.2345G"},
      {"clock set back 60 s", DayFraction(0, 0, 30, 0), DayFraction(0, 0, 20, 0), 50.0, ""},
      {"clock set forward an hour across midnight", DayFraction(23, 59, 0, 0), DayFraction(1, 1, 0, 0),
       120.0, ""},
      {"midnight, clock set back 2 s", DayFraction(23, 59, 0, 0), DayFraction(0, 0, 58, 0), 120.0, ""},
      {"no midnight: figure as measured", DayFraction(12, 0, 0, 0), DayFraction(12, 2, 0, 0), 0.0,
       "1.2345G"},
  };
  for (const auto& c : cases) {
    Meter m;
    m.readings.counts = {1e9L};
    m.readings.times = {c.base};
    ClockBaselineAtRun(*m.program);
    m.readings.counts = {1e9L + 120 * 1234567800.0L};
    m.readings.times = {c.end};
    // A rejected reading must clear the text, not leave an earlier figure standing.
    m.s().CLOCK_TEXT = "stale";
    ClockEndOfRun(*m.program, c.steady);
    EXPECT_EQ(m.s().CLOCK_TEXT, c.text) << c.what;
  }
}

TEST(ClockMeter, WithoutACounterTheMeterShowsNothing) {
  Meter m(/*tsc=*/false);
  ClockBaselineAtStart(*m.program);  // reads nothing: the fakes would throw
  m.s().CLOCK_TEXT = "stale";
  TIMER_EVENT(*m.program);
  EXPECT_EQ(m.view.Text(Control::MHZ), "");
  // Meter starts this control with "@", so the tick has blanked it.
  EXPECT_EQ(m.view.Text(Control::AT), "");
  ClockEndOfRun(*m.program, 60.0);
  EXPECT_EQ(m.s().CLOCK_TEXT, "");
  EXPECT_EQ(m.readings.log, "");
}

}  // namespace
}  // namespace k5
