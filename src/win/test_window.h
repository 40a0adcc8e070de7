// The test window (TForm2): black, stay on top, centred on the screen at its
// first showing; its caption is the run's progress line and its client area,
// 532 x 513 (540 x 540 outside with the classic frame), shows the canvas the
// passes draw on.
#pragma once

#include <windows.h>
#undef TextOut  // the canvas's TextOut, not the Win32 macro

#include <functional>
#include <memory>

#include "core/frame_pacer.h"
#include "core/views.h"
#include "win/canvas.h"

namespace k5 {

class TForm2 : public TestView {
 public:
  // `visible` false: a headless run, whose window is never put on the screen.
  // Its pictures are copied all the same, into a bitmap of the window's client
  // size in the screen's format, so that [FPS] times the same work.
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
  // Paced: the caption and the canvas reach the screen at most once per
  // display frame.
  void UpdateScreen() override;
  void FinishFrame() override;

  // The monotonic clock in seconds that paces the frames: for tests.
  void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }

  HWND hwnd() const { return hwnd_; }
  DibCanvas& dib_canvas() { return canvas_; }
  // How often the canvas was copied to the window's device context (headless:
  // to the bitmap standing for the screen).
  int frames_shown() const { return frames_shown_; }
  // Where a headless window's pictures go while it is shown; none before.
  HDC stand_in_dc() const { return stand_in_dc_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  void ShowFrame();  // the caption and the canvas, now
  void CopyCanvas(HDC dc);
  void ShowCaption();

  HWND hwnd_ = nullptr;
  DibCanvas canvas_;
  std::string caption_ = "KAVRO5";
  bool caption_shown_ = true;
  bool visible_;
  bool placed_ = false;
  bool shown_ = false;  // between Show and Hide
  HDC stand_in_dc_ = nullptr;
  HBITMAP stand_in_ = nullptr, stand_in_old_ = nullptr;
  FramePacer pacer_;
  std::function<double()> clock_;
  int frames_shown_ = 0;
};

}  // namespace k5
