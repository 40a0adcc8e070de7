// The test window (TForm2): black, 540 x 540, stay on top, centred on the
// screen at its first showing; its caption is the run's progress line and its
// client area shows the canvas the passes draw on.
#pragma once

#include <windows.h>
#undef TextOut  // the canvas's TextOut, not the Win32 macro

#include <chrono>
#include <memory>

#include "core/views.h"
#include "win/canvas.h"

namespace k5 {

class TForm2 : public TestView {
 public:
  // `visible` false: a headless run, whose window is never put on the screen.
  explicit TForm2(bool visible = true);
  ~TForm2() override;

  void Show() override;
  void Hide() override;
  void SetCaption(const std::string& text) override;
  std::string Caption() const override { return caption_; }
  int Width() const override { return kWindowWidth; }
  int Height() const override { return kWindowHeight; }
  Canvas& canvas() override { return canvas_; }
  void RepaintNow() override;

  HWND hwnd() const { return hwnd_; }
  DibCanvas& dib_canvas() { return canvas_; }
  int frames_shown() const { return frames_shown_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  void ShowFrame(HDC dc);

  HWND hwnd_ = nullptr;
  DibCanvas canvas_;
  std::string caption_ = "KAVRO5";
  bool visible_;
  bool placed_ = false;
  // The canvas goes on the screen at most once per display frame.
  std::chrono::steady_clock::duration frame_;
  std::chrono::steady_clock::time_point last_shown_{};
  bool behind_ = false;  // changes not yet shown
  int frames_shown_ = 0;
};

}  // namespace k5
