// Placeholder baselines until the meter lands.
#include "shell/clock_meter.h"

#include "shell/program.h"

namespace k5 {
void ClockBaselineAtStart(Program& p) {
  p.state.CLOCK_BASE_TIME = p.time->TimeOfDay();
  p.state.CLOCK_BASE_TSC = p.tsc->Read();
}
// Both baselines share the same two state fields, so the readings taken here replace those from
// the program's start.
void ClockBaselineAtRun(Program& p) {
  p.state.CLOCK_BASE_TSC = p.tsc->Read();
  p.state.CLOCK_BASE_TIME = p.time->TimeOfDay();
}
void ClockEndOfRun(Program&) {}
void TIMER_EVENT(Program&) {}
}  // namespace k5
