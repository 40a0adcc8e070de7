/*
 * Runs PassIV on hand-filled square lists and checks what reaches the fixture canvas: status
 * texts, captions, rectangles, colours and the moments of image captures. The canvas logs all
 * rectangles in one flat sequence, so Split cuts that log into the phases of each square before
 * the tests compare coordinates. Fill and Split must be given the same squares, since the cuts are
 * computed from the spans. One test runs PassIII first, because both passes draw their colours
 * from one random sequence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/fakes.h"
#include "passes/pass3_squares.h"
#include "passes/passes.h"
#include "platform/cp932.h"

namespace k5 {
namespace {

using test::FakeProgram;
using test::FixtureCanvas;
using test::TempDir;

struct Square {
  int x, y, span;
};

// Entries count from 1, so squares[0] goes to slot 1 and slot 0 stays untouched. Both spans get
// the same value.
void Fill(Program& p, const std::vector<Square>& squares) {
  SquareList& l = p.state.SQUARE_LIST;
  for (size_t i = 0; i < squares.size(); ++i) {
    l.X[i + 1] = static_cast<uint16_t>(squares[i].x);
    l.Y[i + 1] = static_cast<uint16_t>(squares[i].y);
    l.SPAN_X[i + 1] = l.SPAN_Y[i + 1] = static_cast<uint16_t>(squares[i].span);
  }
}

// The rectangles of square n, in order: growing frames, shrinking frames, blue redraw.
struct SquareCalls {
  std::vector<FixtureCanvas::Rect> growing, shrinking, blue;
};

std::vector<SquareCalls> Split(const std::vector<FixtureCanvas::Rect>& rects, const std::vector<Square>& squares) {
  std::vector<SquareCalls> out;
  size_t at = 0;
  for (size_t n = 1; n <= squares.size(); ++n) {
    // Frames run from the square's own span up to 128, both ends included: span 128 gives 1 frame,
    // span 0 gives 129.
    const size_t frames = 129 - squares[n - 1].span;
    SquareCalls calls;
    calls.growing.assign(rects.begin() + at, rects.begin() + at + frames);
    at += frames;
    calls.shrinking.assign(rects.begin() + at, rects.begin() + at + frames);
    at += frames;
    // Square n is followed by a redraw of squares 1 to n, so this slice grows by one each time;
    // four squares make 1 + 2 + 3 + 4 = 10 blue rectangles.
    calls.blue.assign(rects.begin() + at, rects.begin() + at + n);
    at += n;
    out.push_back(calls);
  }
  // A remainder would mean rectangles drawn outside the three phases.
  EXPECT_EQ(at, rects.size());
  return out;
}

TEST(PassIV, NoSquaresDrawNothing) {
  FakeProgram f;
  const uint32_t seed = f.program.random.seed();
  PassIV(f.program, 0);
  EXPECT_TRUE(f.test.captions.empty());
  EXPECT_TRUE(f.canvas().rectangles.empty());
  EXPECT_TRUE(f.canvas().texts.empty());
  EXPECT_EQ(f.program.state.IMAGE_COUNT, 0);
  // An empty run must not use up a random number, or later colours would shift.
  EXPECT_EQ(f.program.random.seed(), seed);
}

// Frames, status texts, captions and the blue redraw of every square so far;
// spans 128 and 0 and squares near the corner (negative coordinates).
TEST(PassIV, FramesTextsAndBlueRedraw) {
  const std::vector<Square> squares = {{3, 5, 0}, {300, 200, 128}, {40, 0, 6}, {1024, 600, 2}};
  TempDir folder;
  FakeProgram f;
  f.program.state.BANNER_TEXT = "banner";
  f.canvas().SetFontSize(18);  // as Pass III leaves it
  Fill(f.program, squares);
  PassIV(f.program, static_cast<uint16_t>(squares.size()));
  const auto calls = Split(f.canvas().rectangles, squares);
  ASSERT_EQ(calls.size(), squares.size());
  ASSERT_EQ(f.test.captions.size(), squares.size());
  ASSERT_EQ(f.canvas().texts.size(), 3 * squares.size());
  for (size_t i = 0; i < squares.size(); ++i) {
    const Square& s = squares[i];
    const int n = static_cast<int>(i) + 1;
    SCOPED_TRACE(n);
    EXPECT_EQ(ToUtf8(f.test.captions[i]), "KAVRO5 - Pass Ⅳ : 矩形描画 (" + std::to_string(n) + "/4)");

    // The padding has a fixed length whatever the digits, and SIZE is the span plus one: span 128
    // reads SIZE=129.
    const std::string expected_texts[3] = {"X=" + std::to_string(s.x) + std::string(37, ' '),
                                           "Y=" + std::to_string(s.y) + std::string(35, ' '),
                                           "SIZE=" + std::to_string(s.span + 1) + std::string(23, ' ')};
    for (int t = 0; t < 3; ++t) {
      const auto& call = f.canvas().texts[3 * i + t];
      EXPECT_EQ(call.text, expected_texts[t]);
      EXPECT_EQ(call.x, 120 + 100 * t);
      EXPECT_EQ(call.y, 540 - 18 - 30);
      EXPECT_EQ(call.brush_color, 0u);
    }

    // Only sameness within a square is checked here; the actual values are pinned in
    // FirstRunColoursFollowPassIII.
    const uint32_t colour = calls[i].growing[0].brush;
    for (size_t k = 0; k < calls[i].growing.size(); ++k) {
      const int j = s.span + static_cast<int>(k);
      // Shrinking frames are read from the back, so both rectangles share the same j. With span 6
      // there are 123 frames: k = 0 gives j = 6, k = 122 gives j = 128.
      for (const auto& r : {calls[i].growing[k], calls[i].shrinking[calls[i].shrinking.size() - 1 - k]}) {
        EXPECT_EQ(r.x1, s.x - j);
        EXPECT_EQ(r.y1, s.y - j);
        EXPECT_EQ(r.x2, s.x + j);
        EXPECT_EQ(r.y2, s.y + j);
        EXPECT_EQ(r.pen, 0u);
        EXPECT_EQ(r.brush, colour);
      }
    }
    // Growth ends at 128 for any span, so the square at x = 3 reaches -125; coordinates must stay
    // signed.
    EXPECT_EQ(calls[i].growing.back().x1, s.x - 128);
    for (int k = 0; k < n; ++k) {
      const auto& r = calls[i].blue[k];
      EXPECT_EQ(r.x1, squares[k].x);
      EXPECT_EQ(r.y1, squares[k].y);
      EXPECT_EQ(r.x2, squares[k].x + squares[k].span);
      EXPECT_EQ(r.y2, squares[k].y + squares[k].span);
      EXPECT_EQ(r.pen, 0xFF0000u);
      EXPECT_EQ(r.brush, 0xFF0000u);
    }
  }
}

TEST(PassIV, CapturesAfterGrowingFramesAndBlueRedraws) {
  std::vector<Square> squares;
  // n starts at 0 here, so squares 1, 6, 11, 16 and 21 get span 128 and a single growing frame.
  for (int n = 0; n < 25; ++n) squares.push_back({20 * n, 10 + n, n % 5 == 0 ? 128 : n % 7});
  TempDir folder;
  FakeProgram f;
  Fill(f.program, squares);
  // Each logged call carries the image count of its moment, so a capture shows as a step between
  // neighbouring calls.
  f.canvas().stamp = [&] { return static_cast<long>(f.program.state.IMAGE_COUNT); };
  PassIV(f.program, 25);
  EXPECT_EQ(f.program.state.IMAGE_COUNT, 5);
  EXPECT_EQ(f.program.stats.pass4_squares, 25);

  // Where the image count moved: between two phases of a square, or after its blue redraw.
  const auto calls = Split(f.canvas().rectangles, squares);
  std::vector<std::string> captures;
  long before = 0;
  // A step is noted once however large it is; the total of 5 checked above rules out two captures
  // in one gap.
  for (size_t i = 0; i < calls.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    const long texts = f.canvas().texts[3 * i].stamp;
    if (texts != before) captures.push_back("before " + n);
    if (calls[i].growing.front().stamp != texts) captures.push_back("texts " + n);
    if (calls[i].shrinking.front().stamp != calls[i].growing.back().stamp) captures.push_back("grown " + n);
    if (calls[i].blue.front().stamp != calls[i].shrinking.back().stamp) captures.push_back("shrunk " + n);
    before = calls[i].blue.back().stamp;
  }
  // No call follows the last square, so a capture there shows only in the final count.
  if (f.program.state.IMAGE_COUNT != before) captures.push_back("after 25");
  // A capture after square n's blue redraw shows up before square n + 1.
  EXPECT_EQ(captures, (std::vector<std::string>{"before 2", "grown 6", "before 12", "grown 16", "before 22"}));
  ASSERT_EQ(f.test.captions.size(), 25u);
  EXPECT_EQ(ToUtf8(f.test.captions.back()), "KAVRO5 - Pass Ⅳ : 矩形描画 (25/25)");
}

TEST(PassIV, FirstRunColoursFollowPassIII) {
  TempDir folder;
  FakeProgram f;
  PassIII(f.program);  // six draws for the six texts
  // Filled after PassIII, so these three squares stand in the list whatever that pass stored.
  Fill(f.program, {{10, 10, 3}, {20, 20, 128}, {30, 30, 0}});
  PassIV(f.program, 3);
  const auto calls = Split(f.canvas().rectangles, {{10, 10, 3}, {20, 20, 128}, {30, 30, 0}});
  std::vector<uint32_t> colours;
  for (const auto& c : calls) colours.push_back(c.growing.front().brush);
  EXPECT_EQ(colours, (std::vector<uint32_t>{5346752, 2714477, 6245123}));
}

}  // namespace
}  // namespace k5
