// The shared canvas: the wide fill stays inside its row, and Pass IV's frames
// drawn through it are the frames of a canvas that sets every pixel on its own.
#include "core/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../support/fakes.h"
#include "passes/passes.h"

namespace k5 {
namespace {

using test::FakeProgram;
using test::FixtureCanvas;
using test::TempDir;

TEST(FillWords, FillsExactlyTheCountAtEveryAlignment) {
  constexpr uint32_t kGuard = 0xDEADBEEF, kValue = 0x00123456;
  for (int offset = 0; offset < 8; ++offset)
    for (int count = 0; count <= 70; ++count) {
      std::vector<uint32_t> words(offset + count + 16, kGuard);
      FillWords(words.data() + offset, count, kValue);
      for (int i = 0; i < static_cast<int>(words.size()); ++i) {
        const bool inside = i >= offset && i < offset + count;
        ASSERT_EQ(words[i], inside ? kValue : kGuard) << "offset " << offset << ", count " << count << ", word " << i;
      }
    }
}

// A canvas on the shared surface code with the fixture's text: the cell filled
// with the brush, size/2 pixels a byte. Every capture is kept.
class SurfaceCanvas : public Canvas {
 public:
  SurfaceCanvas() : surface_(static_cast<size_t>(kClientWidth) * kClientHeight, 0xFF000000u) {
    AttachSurface(surface_.data(), 0xFF000000u);  // an alpha byte, as a toolkit may keep
  }
  void TextOut(int x, int y, const std::string& text) override {
    for (int cy = y; cy < y + TextHeight(text); ++cy)
      for (int cx = x; cx < x + TextWidth(text); ++cx) SetPixels(cx, cy, brush_color_);
  }
  int TextWidth(const std::string& text) override { return static_cast<int>(text.size()) * std::max(font_points_ / 2, 1); }
  int TextHeight(const std::string&) override { return std::max(font_points_, 1); }
  void CopyRectTo(Bitmap& bitmap) override {
    Canvas::CopyRectTo(bitmap);
    frames.push_back(bitmap.bits);
  }
  std::vector<std::vector<uint8_t>> frames;

 private:
  std::vector<uint32_t> surface_;
};

// The reference: the fixture, which fills rectangles pixel by pixel.
class ReferenceCanvas : public FixtureCanvas {
 public:
  void CopyRectTo(Bitmap& bitmap) override {
    FixtureCanvas::CopyRectTo(bitmap);
    frames.push_back(bitmap.bits);
  }
  std::vector<std::vector<uint8_t>> frames;
};

void DrawPassIV(Canvas& canvas) {
  // Spans from 0 to 128, squares in the middle and clipped at every edge and corner.
  struct Square {
    int x, y, span;
  };
  static const Square squares[] = {
      {0, 0, 0},      {531, 512, 1},  {266, 256, 128}, {3, 400, 7},     {520, 10, 12},   {100, 505, 2},
      {40, 40, 120},  {500, 490, 3},  {255, 0, 90},    {0, 256, 100},   {531, 256, 127}, {266, 512, 126},
      {17, 33, 125},  {400, 100, 5},  {401, 101, 6},   {130, 130, 128}, {77, 450, 4},    {300, 300, 110},
      {1, 1, 1},      {530, 511, 9},  {200, 200, 128}, {64, 64, 115},
  };
  TempDir folder;
  test::FakeTestView view(&canvas);
  FakeProgram f;
  f.program.test = &view;
  f.program.state.BANNER_TEXT = "banner";
  canvas.SetFontSize(18);  // as Pass III leaves it
  SquareList& list = f.program.state.SQUARE_LIST;
  uint16_t n = 0;
  for (const Square& s : squares) {
    ++n;
    list.X[n] = static_cast<uint16_t>(s.x);
    list.Y[n] = static_cast<uint16_t>(s.y);
    list.SPAN_X[n] = list.SPAN_Y[n] = static_cast<uint16_t>(s.span);
  }
  PassIV(f.program, n);
  Bitmap last;
  canvas.CopyRectTo(last);  // and the picture it ends with
}

TEST(SharedCanvas, PassIVFramesEqualAPixelByPixelReferenceInEveryPixel) {
  SurfaceCanvas canvas;
  ReferenceCanvas reference;
  DrawPassIV(canvas);
  DrawPassIV(reference);
  ASSERT_EQ(canvas.frames.size(), reference.frames.size());
  ASSERT_GE(canvas.frames.size(), 6u);
  for (size_t i = 0; i < canvas.frames.size(); ++i) {
    ASSERT_EQ(canvas.frames[i].size(), Bitmap::kBytes);
    size_t wrong = 0, first = 0;
    for (size_t b = 0; b < Bitmap::kBytes; ++b)
      if (canvas.frames[i][b] != reference.frames[i][b] && wrong++ == 0) first = b;
    EXPECT_EQ(wrong, 0u) << "frame " << i << ": first difference at pixel " << first / 3 % Bitmap::kSide << ","
                         << Bitmap::kSide - 1 - first / Bitmap::kStride;
  }
}

TEST(SharedCanvas, PixelsKeepTheColourOrderAndTheBoundsWithAnAlphaByte) {
  SurfaceCanvas canvas;
  const struct {
    int x, y;
    uint32_t color;
  } points[] = {{0, 0, 0x0000FF}, {531, 512, 0xFF0000}, {100, 200, 0x123456}, {5, 7, 0xFFFFFF}};
  for (const auto& p : points) {
    canvas.SetPixels(p.x, p.y, p.color);
    EXPECT_EQ(canvas.Pixels(p.x, p.y), p.color) << p.x << "," << p.y;
  }
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {532, 0}, {0, 513}, {539, 539}, {-100000, 100000}}) {
    canvas.SetPixels(x, y, 0x00FF00);
    EXPECT_EQ(canvas.Pixels(x, y), kInvalidColor) << x << "," << y;
  }
  Bitmap bitmap;
  canvas.CopyRectTo(bitmap);
  const uint8_t* corner = &bitmap.bits[static_cast<size_t>(Bitmap::kSide - 1 - 200) * Bitmap::kStride + 100 * 3];
  EXPECT_EQ(corner[0], 0x12);  // 0x00BBGGRR: blue first, as in a BMP file
  EXPECT_EQ(corner[1], 0x34);
  EXPECT_EQ(corner[2], 0x56);
}

}  // namespace
}  // namespace k5
