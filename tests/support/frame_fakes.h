// Recording stand-ins for the test window, the error box and the cycle counter,
// shared by the frame's tests; the main window and the clock come from
// fake_main_view.h and fake_clock.h.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/views.h"
#include "platform/cpu.h"
#include "platform/guard.h"
#include "platform/time_source.h"
#include "support/fake_clock.h"
#include "support/fake_main_view.h"
#include "support/fixture_canvas.h"

namespace k5::test {

// The error box as a list of the messages it would have shown.
class CollectingErrors : public ErrorSink {
 public:
  void ShowError(const std::string& m) override { messages.push_back(m); }
  std::vector<std::string> messages;
};

class RecordingTestView : public TestView {
 public:
  explicit RecordingTestView(EventLog& log) : log_(log) {}
  void Show() override { visible = true; log_.push_back("show test"); }
  void Hide() override { visible = false; log_.push_back("hide test"); }
  void SetCaption(const std::string& t) override { caption = t; captions.push_back(t); }
  std::string Caption() const override { return caption; }
  int Width() const override { return 540; }
  int Height() const override { return 540; }
  Canvas& canvas() override { return canvas_; }
  void RepaintNow() override { ++repaints; }
  void FinishFrame() override { log_.push_back("finish frame"); }

  bool visible = false;
  std::string caption = "KAVRO5";
  std::vector<std::string> captions;
  int repaints = 0;
  FixtureCanvas canvas_;

 private:
  EventLog& log_;
};

class FixedCounter : public CycleCounter {
 public:
  bool Available() const override { return true; }
  long double Read() override { return value += 1000000; }
  long double value = 0;
};

}  // namespace k5::test
