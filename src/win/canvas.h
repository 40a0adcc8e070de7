// The canvas of the test window: a 32-bit DIB section of the client area in a
// memory DC. GDI draws the text and the rectangles; pixel reads and writes are
// plain memory accesses, so what is read is exactly what was drawn.
#pragma once

#include <windows.h>
#undef TextOut  // the canvas's TextOut, not the Win32 macro

#include <string>
#include <vector>

#include "core/canvas.h"

namespace k5 {

class DibCanvas final : public Canvas {
 public:
  DibCanvas();  // a black client area
  ~DibCanvas() override;
  DibCanvas(const DibCanvas&) = delete;
  DibCanvas& operator=(const DibCanvas&) = delete;

  void SetFontName(const std::string& name) override { font_name_ = name; }
  void SetFontSize(int points) override { font_points_ = points; }
  void SetFontColor(uint32_t color) override { font_color_ = color; }
  void SetPenColor(uint32_t color) override { pen_color_ = color; }
  void SetBrushColor(uint32_t color) override { brush_color_ = color; }

  void TextOut(int x, int y, const std::string& text) override;
  int TextWidth(const std::string& text) override;
  int TextHeight(const std::string& text) override;

  uint32_t Pixels(int x, int y) override {
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(kClientWidth) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(kClientHeight))
      return kInvalidColor;
    Settle();
    return FromDib(Row(y)[x]);
  }
  void SetPixels(int x, int y, uint32_t color) override {
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(kClientWidth) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(kClientHeight))
      return;
    Settle();
    Row(y)[x] = ToDib(color);
  }

  void Rectangle(int x1, int y1, int x2, int y2) override;
  void CopyRectTo(Bitmap& bitmap) override;
  void CopyRectFrom(const Bitmap& bitmap) override;

  // The memory DC holding the picture, for showing it in a window.
  HDC dc() {
    Settle();
    return dc_;
  }

  // 0x00BBGGRR to the DIB's 0x00RRGGBB and back.
  static uint32_t ToDib(uint32_t c) { return (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu); }
  static uint32_t FromDib(uint32_t v) { return (v & 0xFFu) << 16 | (v & 0xFF00u) | (v >> 16 & 0xFFu); }
  static int PixelSize(int points) { return MulDiv(points, 96, 72); }

 private:
  uint32_t* Row(int y) { return bits_ + static_cast<size_t>(y) * kClientWidth; }
  // GDI may hold drawing back in a batch: finish it before memory is touched.
  void Settle() {
    if (gdi_pending_) {
      GdiFlush();
      gdi_pending_ = false;
    }
  }
  void UseFont();
  SIZE Extent(const std::string& text);
  const std::wstring& Convert(const std::string& text);

  HDC dc_ = nullptr;
  HBITMAP dib_ = nullptr, old_bitmap_ = nullptr;
  uint32_t* bits_ = nullptr;
  bool gdi_pending_ = false;

  std::string font_name_;
  int font_points_ = 9;
  uint32_t font_color_ = 0, pen_color_ = 0, brush_color_ = 0;
  std::string built_name_;
  int built_points_ = -1;
  HFONT font_ = nullptr, old_font_ = nullptr;
  std::wstring text_;      // conversion buffer, reused
  std::u16string units_;
};

}  // namespace k5
