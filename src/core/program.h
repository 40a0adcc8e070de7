// Everything a handler works on: the run state, the random generator, the
// windows as the core sees them, and the platform services. One per program.
#pragma once

#include <chrono>
#include <cstdint>

#include "core/canvas.h"
#include "core/random.h"
#include "core/run_state.h"
#include "core/views.h"
#include "platform/cpu.h"
#include "platform/time_source.h"

namespace k5 {

class Clipboard;
class SystemSource;

// Counts kept beside the measured work for the people who compare runs; they
// cost one addition where they are kept.
struct RunStats {
  uint64_t bytes_written = 0;
  uint64_t bytes_read = 0;
  uint16_t pass3_squares[6] = {};
  uint16_t pass4_squares = 0;
  // Seconds of Passes I to V and of the [FPS] phase on a monotonic clock,
  // taken at the same moments as the time-of-day readings.
  double seconds[6] = {};
  std::chrono::steady_clock::time_point mark{};
};

struct Program {
  RunState state;
  Random random;
  Bitmap picture;  // the image control's one bitmap; persists from run to run
  RunStats stats;

  MainView* main = nullptr;
  TestView* test = nullptr;
  TimeSource* time = nullptr;
  CycleCounter* tsc = nullptr;
  Clipboard* clipboard = nullptr;  // none in a headless run
  SystemSource* system = nullptr;  // where the system-information block comes from

  bool run_completed = false;  // at least one run finished (Button2's caption)
  bool uncached = false;       // work images are dropped from the page cache once written
};

}  // namespace k5
