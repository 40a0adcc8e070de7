#include "passes/pass3_squares.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "../support/fakes.h"
#include "passes/passes.h"
#include "platform/cp932.h"

namespace k5 {
namespace {

using test::FakeProgram;
using test::FixtureCanvas;
using test::TempDir;

using Cells = std::set<std::pair<int, int>>;  // (x, y)

struct Entry {
  int x, y, span;
  bool operator==(const Entry&) const = default;
};

// Every line of the 199-point text is `line_w` x `line_h`; `lit` is painted in
// the font colour over the block after the text is drawn.
void Shape(FakeProgram& f, int line_w, int line_h, Cells lit) {
  FixtureCanvas& c = f.canvas();
  c.width_of = [line_w](const std::string& t, int size) { return size == 199 ? line_w : static_cast<int>(t.size()) * 9; };
  c.height_of = [line_h](const std::string&, int size) { return size == 199 ? line_h : size; };
  c.glyphs = [lit](FixtureCanvas& canvas, int, int, const std::string&) {
    if (canvas.size != 199) return;
    for (auto [x, y] : lit) canvas.Fill(x, y, x + 1, y + 1, canvas.font_color);
  };
}

std::vector<Entry> Entries(const Program& p, int count) {
  std::vector<Entry> out;
  const SquareList& l = p.state.SQUARE_LIST;
  for (int i = 1; i <= count; ++i) out.push_back({l.X[i], l.Y[i], l.SPAN_X[i]});
  return out;
}

Cells Block(int x0, int y0, int w, int h) {
  Cells cells;
  for (int x = x0; x < x0 + w; ++x)
    for (int y = y0; y < y0 + h; ++y) cells.insert({x, y});
  return cells;
}

// The squares tile exactly the lit cells, come in reading order, and each is
// as large as it can be (129, or the next larger one meets an unlit cell, a
// cleared cell or the edge of PIXEL_BUF).
void ExpectExactTiling(const std::vector<Entry>& entries, const Cells& lit) {
  Cells left = lit;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (i > 0) {
      const Entry& prev = entries[i - 1];
      EXPECT_TRUE(std::pair(prev.y, prev.x) < std::pair(e.y, e.x)) << "entry " << i + 1;
    }
    for (int x = e.x; x <= e.x + e.span; ++x)
      for (int y = e.y; y <= e.y + e.span; ++y) EXPECT_EQ(left.erase({x, y}), 1u) << x << "," << y;
    if (e.span < 128) {
      bool grows = true;
      for (int x = e.x; x <= e.x + e.span + 1; ++x)
        for (int y = e.y; y <= e.y + e.span + 1; ++y)
          if (!left.count({x, y}) && !(x <= e.x + e.span && y <= e.y + e.span)) grows = false;
      EXPECT_FALSE(grows) << "entry " << i + 1 << " could be larger";
    }
  }
  EXPECT_TRUE(left.empty()) << left.size() << " lit cells left over";
}

TEST(SplitSquares, CountsImagesAndTiling) {
  Cells scattered;  // cells apart from each other: one square each
  for (int i = 0; i < 51; ++i) scattered.insert({(i % 10) * 3, (i / 10) * 3});
  Cells fifty = scattered;
  fifty.erase({0, 15});
  Cells blobs;  // overlapping blocks and lines of several sizes
  for (auto [x, y, w, h] : std::vector<std::array<int, 4>>{
           {3, 2, 40, 25}, {30, 20, 9, 60}, {0, 90, 150, 4}, {100, 10, 35, 35}, {60, 40, 1, 1}, {149, 0, 1, 99}})
    blobs.merge(Block(x, y, w, h));
  struct Case {
    const char* name;
    Cells lit;
    int count, images;  // -1: not known in advance
  } cases[] = {
      {"single cell", {{5, 7}}, 1, 1},
      {"no lit cell", {}, 0, 0},
      {"50 squares", fifty, 50, 1},
      {"51 squares", scattered, 51, 2},
      {"130 x 130", Block(0, 0, 130, 130), 260, 6},
      {"blobs", blobs, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    FakeProgram f;
    Shape(f, 200, 150, c.lit);
    const uint16_t count = SPLIT_SQUARES(f.program, ToCp932("ＡＢ"));
    if (c.count >= 0) {
      EXPECT_EQ(count, c.count);
      EXPECT_EQ(f.program.state.IMAGE_COUNT, c.images);
    }
    EXPECT_EQ(f.program.state.IMAGE_COUNT, (count + 49) / 50);
    // Each capture lets the screen follow, paced; none forces a full repaint.
    EXPECT_EQ(f.test.screen_updates, f.program.state.IMAGE_COUNT);
    EXPECT_EQ(f.test.repaints, 0);
    ExpectExactTiling(Entries(f.program, count), c.lit);
    for (int x = 0; x < 200; ++x)
      for (int y = 0; y < 150; ++y) ASSERT_EQ(f.program.state.PIXEL_BUF.Get(x, y), 0u) << x << "," << y;
    // One black Rectangle per square, leaving out its last row and column.
    const auto& rects = f.canvas().rectangles;
    ASSERT_EQ(rects.size(), count);
    for (int i = 0; i < count; ++i) {
      const Entry e = Entries(f.program, count)[i];
      EXPECT_EQ(rects[i].x1, e.x);
      EXPECT_EQ(rects[i].y1, e.y);
      EXPECT_EQ(rects[i].x2, e.x + e.span);
      EXPECT_EQ(rects[i].y2, e.y + e.span);
      EXPECT_EQ(rects[i].pen | rects[i].brush, 0u);
    }
  }
}

TEST(SplitSquares, TheLitBlockSplitsInReadingOrder) {
  TempDir folder;
  FakeProgram f;
  Shape(f, 200, 150, Block(0, 0, 130, 130));
  ASSERT_EQ(SPLIT_SQUARES(f.program, ToCp932("ＡＢ")), 260);
  std::vector<Entry> expected = {{0, 0, 128}};
  for (int y = 0; y <= 128; ++y) expected.push_back({129, y, 0});
  for (int x = 0; x <= 129; ++x) expected.push_back({x, 129, 0});
  EXPECT_EQ(Entries(f.program, 260), expected);
}

TEST(SplitSquares, StatusRowTexts) {
  struct Case {
    Cells lit;
    std::vector<std::pair<int, std::string>> texts;  // after the 199-point text
  } cases[] = {
      {{{5, 7}},
       {{0, std::string(67, ' ')},
        {120, "X=5" + std::string(37, ' ')},
        {220, "Y=7" + std::string(35, ' ')},
        {320, "SIZE=1" + std::string(23, ' ')},
        {0, std::string(67, ' ')}}},
      {{}, {{0, std::string(67, ' ')}, {0, std::string(67, ' ')}}},
  };
  for (const Case& c : cases) {
    TempDir folder;
    FakeProgram f;
    f.program.state.BANNER_TEXT = "banner";
    Shape(f, 20, 20, c.lit);
    SPLIT_SQUARES(f.program, ToCp932("ＡＢ"));
    const auto& texts = f.canvas().texts;
    ASSERT_EQ(texts.size(), c.texts.size() + 1);
    for (size_t i = 0; i < c.texts.size(); ++i) {
      const auto& t = texts[i + 1];
      EXPECT_EQ(t.x, c.texts[i].first);
      EXPECT_EQ(t.y, 540 - 18 - 30);  // the banner's height in the 18-point status font
      EXPECT_EQ(t.text, c.texts[i].second);
      EXPECT_EQ(t.font, ToCp932("ＭＳ ゴシック"));
      EXPECT_EQ(t.size, 18);
      EXPECT_EQ(t.font_color, 0xFFFFFFu);
      EXPECT_EQ(t.brush_color, 0u);
    }
    // The row is measured before each text, and the one line of the text once.
    EXPECT_EQ(f.canvas().height_calls, 1 + static_cast<long>(c.texts.size()));
  }
}

// Rows below the client area read as the invalid colour, which is lit; rows
// and columns beyond PIXEL_BUF are neither read nor split.
TEST(SplitSquares, BeyondTheClientAreaAndTheBuffer) {
  struct Case {
    const char* name;
    int line_w, line_h;
    long reads;
    Cells lit;
    Entry first;
  } cases[] = {
      {"two lines past the client area", 10, 260, 10 * 520, Block(0, 513, 10, 7), {0, 513, 6}},
      {"block larger than PIXEL_BUF", 1100, 350, 1025L * 601, {}, {532, 0, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    FakeProgram f;
    Shape(f, c.line_w, c.line_h, {});
    const uint16_t count = SPLIT_SQUARES(f.program, ToCp932("ＡＢＣＤ"));
    EXPECT_EQ(f.canvas().pixel_reads, c.reads);
    Cells lit = c.lit;
    if (lit.empty()) {  // everything of PIXEL_BUF outside the 532 x 513 client area
      for (int x = 0; x < PixelBuffer::kColumns; ++x)
        for (int y = 0; y < PixelBuffer::kRows; ++y)
          if (!FixtureCanvas::Inside(x, y)) lit.insert({x, y});
    }
    ASSERT_GT(count, 0);
    EXPECT_EQ(Entries(f.program, count)[0], c.first);
    ExpectExactTiling(Entries(f.program, count), lit);
  }
}

TEST(PassIII, CaptionTextsLayoutAndFirstRunColours) {
  TempDir folder;
  FakeProgram f;
  f.canvas().height_of = [](const std::string&, int size) { return size; };
  EXPECT_EQ(PassIII(f.program), 0);  // nothing lit with the fixture's plain cells
  ASSERT_EQ(f.test.captions.size(), 1u);
  EXPECT_EQ(ToUtf8(f.test.captions[0]), "KAVRO5 - Pass Ⅲ : 文字を矩形集合に分割");

  struct Drawn {
    int y;
    const char* text;
    uint32_t color;
  };
  const std::vector<Drawn> expected = {
      {0, "★", 1000000},     {0, "な", 1002056},     {0, "Ａｂ", 1056429}, {0, "Ｙｚ", 1013276},
      {0, "鬱蠱", 1017886},  {199, "◆▲", 1017886}, {0, "●鏖", 1044017}, {199, "　　", 1044017},
  };
  std::vector<Drawn> drawn;
  std::vector<std::string> texts;
  for (const auto& t : f.canvas().texts) {
    if (t.size != 199) continue;
    EXPECT_EQ(t.font, ToCp932("ＭＳ 明朝"));
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.brush_color, 0u);
    texts.push_back(ToUtf8(t.text));
    drawn.push_back({t.y, nullptr, t.font_color});
  }
  ASSERT_EQ(drawn.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(texts[i], expected[i].text);
    EXPECT_EQ(drawn[i].y, expected[i].y) << expected[i].text;
    EXPECT_EQ(drawn[i].color, expected[i].color) << expected[i].text;
  }
  // The canvas is left as Pass IV expects it.
  EXPECT_EQ(f.canvas().font, ToCp932("ＭＳ ゴシック"));
  EXPECT_EQ(f.canvas().size, 18);
  EXPECT_EQ(f.canvas().font_color, 0xFFFFFFu);
  EXPECT_EQ(f.canvas().pen | f.canvas().brush, 0u);
}

// The generator is never reseeded: a second run's texts take the next six
// values (here Pass IV drew nothing in between).
TEST(PassIII, SecondRunGoesOnWithTheRandomSequence) {
  TempDir folder;
  FakeProgram f;
  f.canvas().height_of = [](const std::string&, int size) { return size; };
  PassIII(f.program);
  f.canvas().texts.clear();
  f.program.state.IMAGE_COUNT = 0;
  PassIII(f.program);
  std::vector<uint32_t> colours;
  for (const auto& t : f.canvas().texts)
    if (t.size == 199) colours.push_back(t.font_color);
  const std::vector<uint32_t> expected = {1020885, 1010603, 1024395, 1027896,
                                          1005374, 1005374, 1031116, 1031116};
  EXPECT_EQ(colours, expected);
}

TEST(SplitSquares, SquareListGrowsPastItsPlannedSize) {
  TempDir folder;
  FakeProgram f;
  Cells dots;  // 7200 cells apart from each other
  for (int x = 0; x < 240; x += 2)
    for (int y = 0; y < 120; y += 2) dots.insert({x, y});
  Shape(f, 240, 120, dots);
  ASSERT_EQ(SPLIT_SQUARES(f.program, ToCp932("ＡＢ")), 7200);
  const std::vector<Entry> entries = Entries(f.program, 7200);
  EXPECT_EQ(entries[6999], (Entry{78, 116, 0}));
  EXPECT_EQ(entries[7199], (Entry{238, 118, 0}));
}

}  // namespace
}  // namespace k5
