// Turns every fault switch off at the end of a scope, however the test ends
// (a failed ASSERT returns early, an exception unwinds). A switch left on would
// fail every later test of the process, and under Wine a suite is one process.
#pragma once

#include "platform/cp932.h"
#include "platform/file_faults.h"

namespace k5::test {

struct FaultSwitchesOff {
  FaultSwitchesOff() = default;
  FaultSwitchesOff(const FaultSwitchesOff&) = delete;
  FaultSwitchesOff& operator=(const FaultSwitchesOff&) = delete;
  ~FaultSwitchesOff() {
    FileFaults::Disarm();
    FileFaults::names = nullptr;
    FileFaults::rename_flags_error = 0;
    FileFaults::link_error = 0;
    Cp932Faults::converter_missing = false;
  }
};

}  // namespace k5::test
