// The clock-rate meter: the time-stamp counter against the time of day, averaged
// over the whole time since the latest baseline.
#pragma once

#include <string>

namespace k5 {

struct Program;

void ClockBaselineAtStart(Program& program);  // INIT: time of day, then counter
void ClockBaselineAtRun(Program& program);    // run start: counter, then time of day
// The end-of-run reading into CLOCK_MHZ and CLOCK_TEXT. A run across midnight is
// measured over the day-wrapped time, trusted only when it agrees within a
// second with `steady_seconds`, the monotonic length since the run's baseline
// (else the time of day was set during the run). Without a usable figure
// CLOCK_TEXT is left empty, so the reports carry no rate rather than a wrong one.
void ClockEndOfRun(Program& program, double steady_seconds);
// One tick of the one-second timer: the MHZ read-out and the blinking AT sign.
// Without a time-stamp counter the meter shows nothing.
void TIMER_EVENT(Program& program);

// A rate in MHz as "233.86M" below 700 MHz, "2.3945G" from there on (cut).
std::string ClockText(long double mhz);

}  // namespace k5
