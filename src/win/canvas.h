// The canvas of the test window: a 32-bit DIB section of the client area in a
// memory DC. GDI draws the text; the rest is the shared canvas working on the
// section's memory, so what is read is exactly what was drawn.
#pragma once

#include <windows.h>
#undef TextOut  // the canvas's TextOut, not the Win32 macro

#include <string>

#include "core/canvas.h"

namespace k5 {

class DibCanvas final : public Canvas {
 public:
  DibCanvas();  // a black client area
  ~DibCanvas() override;
  DibCanvas(const DibCanvas&) = delete;
  DibCanvas& operator=(const DibCanvas&) = delete;

  void TextOut(int x, int y, const std::string& text) override;
  int TextWidth(const std::string& text) override;
  int TextHeight(const std::string& text) override;

  // The memory DC holding the picture, for showing it in a window.
  HDC dc() {
    Settle();
    return dc_;
  }

  // 0x00BBGGRR to the DIB's 0x00RRGGBB and back.
  static uint32_t ToDib(uint32_t c) { return SwapRedBlue(c); }
  static uint32_t FromDib(uint32_t v) { return SwapRedBlue(v); }
  static int PixelSize(int points) { return MulDiv(points, 96, 72); }

 private:
  // GDI may hold drawing back in a batch: finish it before memory is touched.
  void FinishDrawing() override { GdiFlush(); }
  void UseFont();
  SIZE Extent(const std::string& text);
  const std::wstring& Convert(const std::string& text);

  HDC dc_ = nullptr;
  HBITMAP dib_ = nullptr, old_bitmap_ = nullptr;

  std::string built_name_;
  int built_points_ = -1;
  HFONT font_ = nullptr, old_font_ = nullptr;
  std::wstring text_;  // conversion buffer, reused
};

}  // namespace k5
