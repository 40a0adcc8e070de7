// Small stand-ins for the windows and the clock, for tests of the core.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/views.h"
#include "platform/time_source.h"
#include "support/fake_clock.h"
#include "support/fake_main_view.h"
#include "support/fake_test_view.h"
#include "support/fixture_canvas.h"
#include "support/temp_dir.h"

namespace k5::test {

// A program wired to the fakes above.
struct FakeProgram {
  FakeMainView main;
  FakeTestView test;
  FakeClock time;
  Program program;
  FakeProgram() {
    program.main = &main;
    program.test = &test;
    program.time = &time;
  }
  FixtureCanvas& canvas() { return test.fixture; }
};

}  // namespace k5::test
