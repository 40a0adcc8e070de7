// A test window for core tests: a fixture canvas, the captions it was given
// and how often it was put on the screen (in full, or paced).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/views.h"
#include "fixture_canvas.h"

namespace k5::test {

class FakeTestView : public TestView {
 public:
  void Show() override { visible = true; }
  void Hide() override { visible = false; }
  void SetCaption(const std::string& text) override {
    if (on_caption) on_caption(text);
    captions.push_back(text);
  }
  std::string Caption() const override { return captions.empty() ? "KAVRO5" : captions.back(); }
  int Width() const override { return 540; }
  int Height() const override { return 540; }
  Canvas& canvas() override { return *canvas_; }
  void RepaintNow() override { ++repaints; }
  void UpdateScreen() override { ++screen_updates; }

  explicit FakeTestView(Canvas* canvas = nullptr) : canvas_(canvas ? canvas : &fixture) {}

  FixtureCanvas fixture;
  std::vector<std::string> captions;
  std::function<void(const std::string&)> on_caption;  // before the caption is recorded
  bool visible = false;
  int repaints = 0;
  int screen_updates = 0;

 private:
  Canvas* canvas_;
};

}  // namespace k5::test
