/*
 * Runs the start-up steps with any erase exception parked, so the caller still receives it once
 * the state and clock baseline are set.
 */
#include "core/init.h"

#include <exception>

#include "core/clock_meter.h"
#include "core/program.h"
#include "core/work_images.h"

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
