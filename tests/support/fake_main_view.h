// The main window as the core sees it: its read-out texts, its repaints and
// its timer. With a log, every call is also appended to it so that tests can
// check the order of steps; `on_display` runs on every piece of display work.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/views.h"

namespace k5::test {

using EventLog = std::vector<std::string>;

inline const char* ControlName(Control c) {
  static const char* names[] = {"TIME1", "TIME2", "TIME3", "TIME4", "TIME5", "TIMEALL",
                                "FPS",   "MHZ",   "AT",    "STAT",  "Button2"};
  return names[static_cast<int>(c)];
}

class FakeMainView : public MainView {
 public:
  FakeMainView() = default;
  // Logged, and showing what the main window shows when it opens.
  explicit FakeMainView(EventLog& log) : log_(&log) {
    for (Control c : {Control::TIME1, Control::TIME2, Control::TIME3, Control::TIME4, Control::TIME5,
                      Control::TIMEALL, Control::FPS})
      texts[c] = "0.00";
    texts[Control::AT] = "@";
  }
  std::string Text(Control c) const override {
    auto it = texts.find(c);
    return it == texts.end() ? std::string() : it->second;
  }
  void SetText(Control c, const std::string& t) override {
    texts[c] = t;
    Log(std::string("set ") + ControlName(c) + "=" + t);
    if (on_display) on_display();
  }
  void RepaintNow() override {
    ++repaints;
    Log("repaint");
    if (on_display) on_display();
  }
  void SetTimerEnabled(bool on) override {
    timer_on = on;
    Log(on ? "timer on" : "timer off");
  }

  std::map<Control, std::string> texts;
  int repaints = 0;
  bool timer_on = true;
  std::function<void()> on_display;

 private:
  void Log(std::string event) {
    if (log_) log_->push_back(std::move(event));
  }
  EventLog* log_ = nullptr;
};

}  // namespace k5::test
