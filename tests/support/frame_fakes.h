// Recording stand-ins for the windows and the clock, shared by the frame's tests.
// Every call is appended to one log so that tests can check the order of steps.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/views.h"
#include "platform/cpu.h"
#include "platform/guard.h"
#include "platform/time_source.h"
#include "support/fixture_canvas.h"

namespace k5::test {

using EventLog = std::vector<std::string>;

// The error box as a list of the messages it would have shown.
class CollectingErrors : public ErrorSink {
 public:
  void ShowError(const std::string& m) override { messages.push_back(m); }
  std::vector<std::string> messages;
};

inline const char* ControlName(Control c) {
  static const char* names[] = {"TIME1", "TIME2", "TIME3", "TIME4", "TIME5", "TIMEALL",
                                "FPS",   "MHZ",   "AT",    "STAT",  "Button2"};
  return names[static_cast<int>(c)];
}

class RecordingMainView : public MainView {
 public:
  explicit RecordingMainView(EventLog& log) : log_(log) {
    for (Control c : {Control::TIME1, Control::TIME2, Control::TIME3, Control::TIME4, Control::TIME5,
                      Control::TIMEALL, Control::FPS})
      texts[c] = "0.00";
    texts[Control::AT] = "@";
  }
  std::string Text(Control c) const override {
    auto it = texts.find(c);
    return it == texts.end() ? "" : it->second;
  }
  void SetText(Control c, const std::string& t) override {
    texts[c] = t;
    log_.push_back(std::string("set ") + ControlName(c) + "=" + t);
  }
  void RepaintNow() override { log_.push_back("repaint"); }
  void SetTimerEnabled(bool on) override {
    timer_on = on;
    log_.push_back(on ? "timer on" : "timer off");
  }
  std::map<Control, std::string> texts;
  bool timer_on = true;

 private:
  EventLog& log_;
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

// A clock that moves on by a fixed step at every reading, from a chosen start;
// it wraps at midnight like the real one.
class SteppingTime : public TimeSource {
 public:
  SteppingTime(long double start, long double step) : now_(start), step_(step) {}
  long double TimeOfDay() override {
    long double t = now_;
    now_ += step_;
    if (now_ >= 1) now_ -= 1;
    ++readings;
    return t;
  }
  std::string ShortDateText() override { return "2026/12/15"; }
  std::string LongTimeText() override { return "12:34:56"; }
  int readings = 0;

 private:
  long double now_, step_;
};

class FixedCounter : public CycleCounter {
 public:
  bool Available() const override { return true; }
  long double Read() override { return value += 1000000; }
  long double value = 0;
};

}  // namespace k5::test
