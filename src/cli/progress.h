// The headless run's progress line: the test window's captions, shown as one
// self-updating line on a terminal. It wraps the test window and passes every
// call through.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "core/views.h"

namespace k5 {

class ProgressLine : public TestView {
 public:
  using Clock = std::function<double()>;  // seconds on a monotonic clock
  ProgressLine(TestView& inner, std::FILE* out, Clock clock = SteadySeconds);

  void Show() override;
  void Hide() override { inner_.Hide(); }
  void SetCaption(const std::string& text) override;
  std::string Caption() const override { return inner_.Caption(); }
  int Width() const override { return inner_.Width(); }
  int Height() const override { return inner_.Height(); }
  Canvas& canvas() override { return inner_.canvas(); }
  void RepaintNow() override { inner_.RepaintNow(); }
  void UpdateScreen() override { inner_.UpdateScreen(); }
  void FinishFrame() override { inner_.FinishFrame(); }

  // Clears the line (at the end of a run, before anything else is printed).
  void Finish();
  int lines_drawn() const { return drawn_; }

  // "Pass Ⅳ : 矩形描画  12/345 [#####---------------]  34.1 s" from a caption (UTF-8 out).
  static std::string Format(const std::string& caption_cp932, double elapsed);

  static double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }

 private:
  TestView& inner_;
  std::FILE* out_;
  Clock clock_;
  double run_start_ = 0;
  double last_draw_ = -1;
  std::string last_pass_;
  bool showing_ = false;
  int drawn_ = 0;
};

}  // namespace k5
