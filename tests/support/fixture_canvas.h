// A canvas for tests: a 532 x 513 pixel array with the real canvas's rules for
// pixels, rectangles and the opaque text cell, and fixed text metrics. It
// records what it is asked to do.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/canvas.h"

namespace k5::test {

class FixtureCanvas : public Canvas {
 public:
  struct TextCall {
    int x, y;
    std::string text;
    std::string font;
    int size;
    uint32_t font_color, brush_color;
    long stamp;  // the test's `stamp` at the call (0 without one)
  };

  // Text metrics: by default every byte is size/2 pixels wide (at least 1) and
  // a cell is `size` pixels tall. Tests may replace them.
  std::function<int(const std::string&, int size)> width_of = [](const std::string& t, int size) {
    int w = size / 2 > 0 ? size / 2 : 1;
    return static_cast<int>(t.size()) * w;
  };
  std::function<int(const std::string&, int size)> height_of = [](const std::string&, int size) {
    return size > 0 ? size : 1;
  };
  // Draws the glyphs of a text after its cell was filled; none by default.
  std::function<void(FixtureCanvas&, int x, int y, const std::string&)> glyphs;
  // A value of the test's choosing recorded with every text and rectangle call,
  // e.g. a counter of the program under test, to place events between calls.
  std::function<long()> stamp;

  FixtureCanvas() : pixels(static_cast<size_t>(kClientWidth) * kClientHeight, 0) {}

  void SetFontName(const std::string& name) override { font = name; }
  void SetFontSize(int points) override { size = points; }
  void SetFontColor(uint32_t c) override { font_color = c; }
  void SetPenColor(uint32_t c) override { pen = c; }
  void SetBrushColor(uint32_t c) override { brush = c; }

  void TextOut(int x, int y, const std::string& text) override {
    texts.push_back({x, y, text, font, size, font_color, brush, Stamp()});
    // The cell, without counting a measurement the program did not ask for.
    Fill(x, y, x + width_of(text, size), y + height_of(text, size), brush);
    if (glyphs) glyphs(*this, x, y, text);
  }
  int TextWidth(const std::string& text) override { ++width_calls; return width_of(text, size); }
  int TextHeight(const std::string& text) override { ++height_calls; return height_of(text, size); }

  static bool Inside(int x, int y) { return x >= 0 && x < kClientWidth && y >= 0 && y < kClientHeight; }
  uint32_t ReadPixel(int x, int y) override {
    ++pixel_reads;
    return Inside(x, y) ? pixels[Index(x, y)] : kInvalidColor;
  }
  void WritePixel(int x, int y, uint32_t c) override {
    ++pixel_writes;
    if (Inside(x, y)) pixels[Index(x, y)] = c;
  }
  void Rectangle(int x1, int y1, int x2, int y2) override {
    rectangles.push_back({x1, y1, x2, y2, pen, brush, Stamp()});
    if (x2 <= x1 || y2 <= y1) return;
    Fill(x1, y1, x2, y2, pen);
    Fill(x1 + 1, y1 + 1, x2 - 1, y2 - 1, brush);
  }
  void CopyRectTo(Bitmap& bitmap) override {
    bitmap.bits.assign(Bitmap::kBytes, 0);
    for (int y = 0; y < kClientHeight; ++y)
      for (int x = 0; x < kClientWidth; ++x) {
        uint32_t c = pixels[Index(x, y)];
        uint8_t* p = &bitmap.bits[static_cast<size_t>(Bitmap::kSide - 1 - y) * Bitmap::kStride + x * 3];
        p[0] = (c >> 16) & 0xFF;  // blue
        p[1] = (c >> 8) & 0xFF;   // green
        p[2] = c & 0xFF;          // red
      }
  }
  void CopyRectFrom(const Bitmap& bitmap) override {
    ++copies_from;
    for (int y = 0; y < kClientHeight; ++y)
      for (int x = 0; x < kClientWidth; ++x) {
        const uint8_t* p = &bitmap.bits[static_cast<size_t>(Bitmap::kSide - 1 - y) * Bitmap::kStride + x * 3];
        pixels[Index(x, y)] = p[0] << 16 | p[1] << 8 | p[2];
      }
  }

  // Fills columns x1..x2-1, rows y1..y2-1 (clipped) without recording a call.
  void Fill(int x1, int y1, int x2, int y2, uint32_t c) {
    for (int y = y1 < 0 ? 0 : y1; y < y2 && y < kClientHeight; ++y)
      for (int x = x1 < 0 ? 0 : x1; x < x2 && x < kClientWidth; ++x) pixels[Index(x, y)] = c;
  }
  uint32_t At(int x, int y) const { return pixels[Index(x, y)]; }

  struct Rect {
    int x1, y1, x2, y2;
    uint32_t pen, brush;  // colours at the call
    long stamp;
  };
  std::vector<uint32_t> pixels;
  std::vector<TextCall> texts;
  std::vector<Rect> rectangles;
  std::string font;
  int size = 0;
  uint32_t font_color = 0, pen = 0, brush = 0;
  long pixel_reads = 0, pixel_writes = 0, width_calls = 0, height_calls = 0, copies_from = 0;

 private:
  long Stamp() const { return stamp ? stamp() : 0; }
  static size_t Index(int x, int y) { return static_cast<size_t>(y) * kClientWidth + x; }
};

}  // namespace k5::test
