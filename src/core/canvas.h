// The drawing canvas of the test window, as the passes rely on it. Colours are
// 0x00BBGGRR (red in the low byte); texts are CP932 bytes.
//
// Everything but text is done here, on a 32-bit surface the toolkit owns
// (0x00RRGGBB per pixel, plus the toolkit's alpha byte, rows of exactly the
// client width): bounds, colour order, rectangles and the bitmap copies. A
// front end draws only the text. Pixel reads and writes are inline and not
// virtual, so the per-pixel work of the passes is one memory access.
#pragma once

#include <cstddef>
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

// Fills `count` 32-bit words from `out` with `value`, with the widest stores the
// processor has.
void FillWords(uint32_t* out, int count, uint32_t value);

class Canvas {
 public:
  virtual ~Canvas() = default;

  // Font, pen and brush: each setting persists until changed (across passes and runs).
  virtual void SetFontName(const std::string& name) { font_name_ = name; }  // CP932 family name
  virtual void SetFontSize(int points) { font_points_ = points; }
  virtual void SetFontColor(uint32_t color) { font_color_ = color; }
  virtual void SetPenColor(uint32_t color) { pen_color_ = color; }
  virtual void SetBrushColor(uint32_t color) { brush_color_ = color; }

  // Opaque: the text cell is filled with the brush colour first.
  virtual void TextOut(int x, int y, const std::string& text) = 0;
  virtual int TextWidth(const std::string& text) = 0;
  virtual int TextHeight(const std::string& text) = 0;

  // Outside the client area: reads give kInvalidColor, writes do nothing.
  uint32_t Pixels(int x, int y) {
    if (surface_ == nullptr) return ReadPixel(x, y);
    if (!Inside(x, y)) return kInvalidColor;
    Settle();
    return FromNative(surface_[Index(x, y)]);
  }
  void SetPixels(int x, int y, uint32_t color) {
    if (surface_ == nullptr) return WritePixel(x, y, color);
    if (!Inside(x, y)) return;
    Settle();
    surface_[Index(x, y)] = ToNative(color);
  }

  // Covers columns x1..x2-1 and rows y1..y2-1: border in the pen colour, inside
  // in the brush colour; nothing when x2 <= x1 or y2 <= y1. Clipped to the client area.
  virtual void Rectangle(int x1, int y1, int x2, int y2);

  // CopyRect of (0, 0)-(540, 540) onto a bitmap (the strip beyond the client
  // area comes out black) and back (only the client area lands).
  virtual void CopyRectTo(Bitmap& bitmap);
  virtual void CopyRectFrom(const Bitmap& bitmap);

  // For a canvas that wraps another to count or record its calls: pixel reads
  // and writes go straight to the other's surface (which must draw at once,
  // holding nothing back). Again after the other may have moved its surface.
  void ShareSurfaceOf(const Canvas& other) {
    surface_ = other.surface_;
    alpha_ = other.alpha_;
  }

  // 0x00BBGGRR to the surface's 0x00RRGGBB (alpha byte aside) and back.
  static constexpr uint32_t SwapRedBlue(uint32_t c) {
    return (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
  }

 protected:
  Canvas() = default;

  // The surface: kClientWidth x kClientHeight words, row y at surface + y *
  // kClientWidth; `alpha` is or-ed into every word written. A canvas without
  // one (a test double) gets the reads and writes through ReadPixel and
  // WritePixel instead, and must implement the rectangles and copies.
  void AttachSurface(uint32_t* surface, uint32_t alpha) {
    surface_ = surface;
    alpha_ = alpha;
  }
  virtual uint32_t ReadPixel(int, int) { return kInvalidColor; }
  virtual void WritePixel(int, int, uint32_t) {}

  // The toolkit may hold drawing back: it calls MarkPending() after drawing,
  // and finishes it in FinishDrawing() before the surface is next touched.
  void MarkPending() { pending_ = true; }
  virtual void FinishDrawing() {}
  void Settle() {
    if (pending_) {
      pending_ = false;
      FinishDrawing();
    }
  }

  uint32_t ToNative(uint32_t color) const { return alpha_ | SwapRedBlue(color); }
  static uint32_t FromNative(uint32_t word) { return SwapRedBlue(word); }
  static bool Inside(int x, int y) {
    return static_cast<unsigned>(x) < static_cast<unsigned>(kClientWidth) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(kClientHeight);
  }
  static size_t Index(int x, int y) { return static_cast<size_t>(y) * kClientWidth + static_cast<size_t>(x); }

  // Requested settings.
  std::string font_name_;
  int font_points_ = 9;
  uint32_t font_color_ = 0, pen_color_ = 0, brush_color_ = 0;

 private:
  // Columns x1..x2-1, rows y1..y2-1, clipped.
  void Fill(int x1, int y1, int x2, int y2, uint32_t word);

  uint32_t* surface_ = nullptr;
  uint32_t alpha_ = 0;
  bool pending_ = false;
};

}  // namespace k5
