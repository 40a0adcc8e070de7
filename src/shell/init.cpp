/*
 * Prepares the program state at start, completing the setup even when erasing leftover images
 * fails, and only then passes that failure on.
 */
#include "shell/init.h"

#include <exception>

#include "passes/image_store.h"
#include "shell/clock_meter.h"
#include "shell/program.h"

namespace k5 {

void INIT(Program& p) {
  std::exception_ptr erase_failure;
  try {
    ERASE_LEFTOVER_IMAGES();
  } catch (...) {
    erase_failure = std::current_exception();
  }
  p.state.BLINK_STATE = +1;
  p.state.REPORT_MODE = 0;
  ClockBaselineAtStart(p);
  if (erase_failure) std::rethrow_exception(erase_failure);
}

}  // namespace k5
