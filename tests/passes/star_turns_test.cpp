// STAR_TURNS on the fixture canvas: a 5 x 3 "star" whose every pixel has its
// own colour, so each redraw shows where each captured pixel went.
#include <gtest/gtest.h>

#include "../support/fake_test_view.h"
#include "core/program.h"
#include "passes/banner.h"
#include "passes/run_driver.h"
#include "platform/cp932.h"

namespace k5 {
namespace {

struct Write {
  int x, y;
  uint32_t color;
};

class RecordingCanvas : public test::FixtureCanvas {
 public:
  void WritePixel(int x, int y, uint32_t c) override {
    writes.push_back({x, y, c});
    FixtureCanvas::WritePixel(x, y, c);
  }
  std::vector<Write> writes;
};

uint32_t GlyphColor(int x, int y) { return 0x100 + x * 16 + y; }

struct StarFixture : ::testing::Test {
  StarFixture() {
    program.test = &view;
    program.state.BANNER_TEXT = BannerText();
    program.state.BANNER_POS = 1;
    canvas.width_of = [this](const std::string& t, int size) { return t == star ? W : size / 2 * static_cast<int>(t.size()); };
    canvas.height_of = [this](const std::string& t, int size) { return t == star ? H : size; };
    canvas.glyphs = [this](test::FixtureCanvas& c, int x0, int y0, const std::string& t) {
      if (t != star) return;
      for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y) c.SetPixels(x0 + x, y0 + y, GlyphColor(x, y));
    };
  }
  // The redraw `k` (0..3) of cycle 0.
  std::vector<Write> Redraw(int k) const {
    size_t n = static_cast<size_t>((W + 1) * (H + 1));
    auto begin = canvas.writes.begin() + static_cast<long>(W * H + k * n);  // after the glyph's own pixels
    return {begin, begin + static_cast<long>(n)};
  }
  static uint32_t At(const std::vector<Write>& r, int x, int y) {
    for (const Write& w : r)
      if (w.x == x && w.y == y) return w.color;
    return 0xDEAD;
  }

  const std::string star = ToCp932("★");
  int W = 5, H = 3;
  RecordingCanvas canvas;
  test::FakeTestView view{&canvas};
  Program program;
};

TEST_F(StarFixture, EachRedrawPutsCapturedCornerWhereItsTurnTakesIt) {
  PixelBuffer& buf = program.state.PIXEL_BUF;
  // Cells beyond the captured block are never cleared: mark them.
  for (int y = 0; y <= 5; ++y) buf.Set(W, y, 0xA00 + y);
  for (int x = 0; x < W; ++x) buf.Set(x, H, 0xB00 + x);
  buf.Set(W, H, 0xCCC);

  STAR_TURNS(program, 10);

  EXPECT_EQ(canvas.pixel_reads, W * H);
  ASSERT_EQ(canvas.writes.size(), static_cast<size_t>(W * H + 40 * (W + 1) * (H + 1)));
  struct Case {
    const char* name;
    int x00, y00;  // where captured pixel (0, 0) lands
    int x10, y10;  // where captured pixel (1, 0) lands
  };
  const Case cases[] = {
      {"quarter anticlockwise", 0, H, 0, H - 1},
      {"half", W, H, W - 1, H},
      {"quarter clockwise", W, 0, W, 1},
      {"unturned", 0, 0, 1, 0},
  };
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(cases[k].name);
    std::vector<Write> r = Redraw(k);
    for (size_t i = 0; i < r.size(); ++i) {  // x outer, y inner
      ASSERT_EQ(r[i].x, static_cast<int>(i) / (H + 1));
      ASSERT_EQ(r[i].y, static_cast<int>(i) % (H + 1));
    }
    EXPECT_EQ(At(r, cases[k].x00, cases[k].y00), GlyphColor(0, 0));
    EXPECT_EQ(At(r, cases[k].x10, cases[k].y10), GlyphColor(1, 0));
  }
  // The half turn paints (0, 0) from the cell beyond the captured corner.
  EXPECT_EQ(At(Redraw(1), 0, 0), 0xCCCu);

  // Unturned: the star again, plus the column at x = W and the row at y = H
  // from the cells just outside the captured block. It is the last redraw.
  for (int x = 0; x <= W; ++x)
    for (int y = 0; y <= H; ++y) {
      uint32_t expected = x < W && y < H ? GlyphColor(x, y) : x == W ? 0xA00 + y : 0xB00 + x;
      if (x == W && y == H) expected = 0xCCC;
      EXPECT_EQ(canvas.At(x, y), expected) << x << "," << y;
    }

  int banners = 0;
  for (const auto& t : canvas.texts) {
    if (t.text == star) continue;
    ++banners;
    EXPECT_EQ(t.size, 20);
    EXPECT_EQ(t.text.size() % 2, 1u);  // with the leading space: tails and copies are even
  }
  EXPECT_EQ(banners, 20);
  EXPECT_EQ(canvas.texts.front().text, star);
  EXPECT_EQ(canvas.texts.front().font, ToCp932("ＭＳ 明朝"));
  EXPECT_EQ(canvas.texts.front().font_color, 1000000u);
  EXPECT_EQ(canvas.texts.front().size, 10);
}

TEST_F(StarFixture, StarBeyondPixelBufReadsZeroThere) {
  W = 1100;  // wider than PIXEL_BUF's 1025 columns and the client area
  H = 2;
  STAR_TURNS(program, 10);
  // Outside the client area the capture read the invalid colour; beyond
  // PIXEL_BUF nothing was kept, and the half turn reads 0 there.
  EXPECT_EQ(program.state.PIXEL_BUF.Get(600, 0), kInvalidColor);
  EXPECT_EQ(At(Redraw(1), 0, 1), 0u);                // from column 1100
  EXPECT_EQ(At(Redraw(1), 100, 1), kInvalidColor);  // from column 1000
}

}  // namespace
}  // namespace k5
