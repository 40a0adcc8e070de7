#include "core/clock_meter.h"

#include "core/formatting.h"
#include "core/program.h"

namespace k5 {
namespace {

constexpr long double kSecond = 1.0L / 86400.0L;  // of a day
constexpr long double kTicksPerMHz = 1000000.0L;
constexpr long double kGigaFrom = 700.0L;

bool HaveCounter(const Program& p) { return p.tsc && p.tsc->Available(); }

long double Rate(const RunState& s, long double ticks, long double elapsed_days) {
  return (ticks - s.CLOCK_BASE_TSC) / (elapsed_days / kSecond) / kTicksPerMHz;
}

}  // namespace

std::string ClockText(long double mhz) {
  if (mhz >= kGigaFrom) return FMT4(static_cast<double>(mhz / 1000.0L)) + "G";
  return FMT2(static_cast<double>(mhz)) + "M";
}

void ClockBaselineAtStart(Program& p) {
  if (!HaveCounter(p)) return;
  p.state.CLOCK_BASE_TIME = p.time->TimeOfDay();
  p.state.CLOCK_BASE_TSC = p.tsc->Read();
}

void ClockBaselineAtRun(Program& p) {
  if (!HaveCounter(p)) return;
  p.state.CLOCK_BASE_TSC = p.tsc->Read();
  p.state.CLOCK_BASE_TIME = p.time->TimeOfDay();
}

void ClockEndOfRun(Program& p, double steady_seconds) {
  RunState& s = p.state;
  if (!HaveCounter(p)) {
    s.CLOCK_TEXT.clear();
    return;
  }
  s.CLOCK_NOW_TSC = p.tsc->Read();
  s.CLOCK_NOW_TIME = p.time->TimeOfDay();
  long double elapsed = s.CLOCK_NOW_TIME - s.CLOCK_BASE_TIME;
  if (elapsed < 0) {
    // Midnight, or a clock set back: only the monotonic length tells them apart.
    elapsed += 1.0L;
    const long double wrapped_seconds = elapsed / kSecond;
    if (wrapped_seconds - steady_seconds > 1.0L || steady_seconds - wrapped_seconds > 1.0L) {
      s.CLOCK_TEXT.clear();
      return;
    }
  }
  // No time passed, or the counter went back (the one way left to a negative
  // figure): there is no rate worth reporting.
  if (elapsed != 0) s.CLOCK_MHZ = Rate(s, s.CLOCK_NOW_TSC, elapsed);
  if (elapsed == 0 || s.CLOCK_MHZ < 0) {
    s.CLOCK_TEXT.clear();
    return;
  }
  s.CLOCK_TEXT = ClockText(s.CLOCK_MHZ);
}

void TIMER_EVENT(Program& p) {
  RunState& s = p.state;
  MainView& main = *p.main;
  if (!HaveCounter(p)) {
    main.SetText(Control::MHZ, "");
    main.SetText(Control::AT, "");
    return;
  }
  s.CLOCK_NOW_TIME = p.time->TimeOfDay();
  long double ticks = p.tsc->Read();
  long double elapsed = s.CLOCK_NOW_TIME - s.CLOCK_BASE_TIME;
  if (elapsed == 0) return;  // the figure is undefined: the meter stands still
  s.CLOCK_MHZ = Rate(s, ticks, elapsed);
  if (s.CLOCK_MHZ < 0) {
    // Midnight passed or a clock went back: measure afresh from now.
    s.CLOCK_BASE_TIME = p.time->TimeOfDay();
    s.CLOCK_BASE_TSC = p.tsc->Read();
    return;
  }
  s.CLOCK_TEXT = ClockText(s.CLOCK_MHZ);
  main.SetText(Control::MHZ, s.CLOCK_TEXT + "Hz");
  s.BLINK_STATE = -s.BLINK_STATE;
  main.SetText(Control::AT, s.BLINK_STATE == +1 ? "" : "@");
}

}  // namespace k5
