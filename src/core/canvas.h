// The drawing canvas of the test window, as the passes rely on it. Colours are
// 0x00BBGGRR (red in the low byte); texts are CP932 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace k5 {

// The test window: 540 x 540 outside, a client area of 532 x 513 to draw on.
constexpr int kWindowWidth = 540;
constexpr int kWindowHeight = 540;
constexpr int kClientWidth = 532;
constexpr int kClientHeight = 513;

// Read back for a point outside the client area.
constexpr uint32_t kInvalidColor = 0xFFFFFFFFu;

// A 540 x 540 24-bit bitmap laid out as in a BMP file: rows bottom-up, each row
// blue, green, red per pixel (1620 bytes, already a multiple of 4).
struct Bitmap {
  static constexpr int kSide = 540;
  static constexpr int kStride = kSide * 3;
  static constexpr size_t kBytes = static_cast<size_t>(kStride) * kSide;
  std::vector<uint8_t> bits;  // empty until the first capture or load
};

class Canvas {
 public:
  virtual ~Canvas() = default;

  // Font, pen and brush: each setting persists until changed (across passes and runs).
  virtual void SetFontName(const std::string& name) = 0;  // CP932 family name
  virtual void SetFontSize(int points) = 0;
  virtual void SetFontColor(uint32_t color) = 0;
  virtual void SetPenColor(uint32_t color) = 0;
  virtual void SetBrushColor(uint32_t color) = 0;

  // Opaque: the text cell is filled with the brush colour first.
  virtual void TextOut(int x, int y, const std::string& text) = 0;
  virtual int TextWidth(const std::string& text) = 0;
  virtual int TextHeight(const std::string& text) = 0;

  // Outside the client area: reads give kInvalidColor, writes do nothing.
  virtual uint32_t Pixels(int x, int y) = 0;
  virtual void SetPixels(int x, int y, uint32_t color) = 0;

  // Covers columns x1..x2-1 and rows y1..y2-1: border in the pen colour, inside
  // in the brush colour; nothing when x2 <= x1 or y2 <= y1. Clipped to the client area.
  virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;

  // CopyRect of (0, 0)-(540, 540) onto a bitmap (the strip beyond the client
  // area comes out black) and back (only the client area lands).
  virtual void CopyRectTo(Bitmap& bitmap) = 0;
  virtual void CopyRectFrom(const Bitmap& bitmap) = 0;
};

}  // namespace k5
