// Small stand-ins for the windows and the clock, for tests of the core.
#pragma once

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/time_source.h"
#include "shell/program.h"
#include "shell/views.h"
#include "fixture_canvas.h"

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

// The test window over a FixtureCanvas; keeps every caption it was given.
class FakeTestView : public TestView {
 public:
  FixtureCanvas fixture;
  std::vector<std::string> captions;
  bool shown = false;
  int repaints = 0;
  void Show() override { shown = true; }
  void Hide() override { shown = false; }
  void SetCaption(const std::string& text) override { captions.push_back(text); }
  std::string Caption() const override { return captions.empty() ? "KAVRO5" : captions.back(); }
  int Width() const override { return kWindowWidth; }
  int Height() const override { return kWindowHeight; }
  Canvas& canvas() override { return fixture; }
  void RepaintNow() override { ++repaints; }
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

// Runs the test inside a fresh temporary folder (work images land in the
// current folder) and removes it afterwards.
class TempWorkFolder {
 public:
  TempWorkFolder() : old_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kavro5-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  ~TempWorkFolder() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  TempWorkFolder(const TempWorkFolder&) = delete;
  TempWorkFolder& operator=(const TempWorkFolder&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path old_, dir_;
};

}  // namespace k5::test
