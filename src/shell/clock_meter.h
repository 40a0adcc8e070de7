// The clock-rate meter: the time-stamp counter against the time of day.
#pragma once

namespace k5 {

struct Program;

void ClockBaselineAtStart(Program& program);  // INIT: time of day, then counter
void ClockBaselineAtRun(Program& program);    // run start: counter, then time of day
void ClockEndOfRun(Program& program);         // the end-of-run reading
void TIMER_EVENT(Program& program);           // one tick of the one-second timer

}  // namespace k5
