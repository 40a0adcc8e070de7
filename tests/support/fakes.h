// Small stand-ins for the windows and the clock, for tests of the core.
#pragma once

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/views.h"
#include "platform/time_source.h"
#include "support/fake_test_view.h"
#include "support/fixture_canvas.h"
#include "support/temp_dir.h"

namespace k5::test {

class FakeMainView : public MainView {
 public:
  std::map<Control, std::string> texts;
  int repaints = 0;
  bool timer = true;
  std::string Text(Control c) const override {
    auto it = texts.find(c);
    return it == texts.end() ? "" : it->second;
  }
  void SetText(Control c, const std::string& t) override { texts[c] = t; }
  void RepaintNow() override { ++repaints; }
  void SetTimerEnabled(bool on) override { timer = on; }
};

// Gives the queued times of day in turn, then keeps giving the last one.
class FakeTime : public TimeSource {
 public:
  std::deque<long double> times;
  long double last = 0;
  long double TimeOfDay() override {
    if (!times.empty()) {
      last = times.front();
      times.pop_front();
    }
    return last;
  }
  std::string ShortDateText() override { return "2026/01/01"; }
  std::string LongTimeText() override { return "12:00:00"; }
};

// A program wired to the fakes above.
struct FakeProgram {
  FakeMainView main;
  FakeTestView test;
  FakeTime time;
  Program program;
  FakeProgram() {
    program.main = &main;
    program.test = &test;
    program.time = &time;
  }
  FixtureCanvas& canvas() { return test.fixture; }
};

}  // namespace k5::test
