// The canvas work of each pass, call by call, over a short run of it: every
// banner line measured before the first append and after each append, its
// height once and drawn once; every status text with a height measurement of
// its own; every [FPS] picture copied to the window and shown. These counts are
// what the passes time, so a pass that does less than this measures less.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../support/fakes.h"
#include "core/program.h"
#include "passes/banner.h"
#include "passes/image_store.h"
#include "passes/passes.h"
#include "passes/run_driver.h"
#include "platform/cp932.h"

namespace k5 {
namespace {

using test::FakeProgram;
using test::FixtureCanvas;
using test::TempDir;

// The fixture canvas with every text call noted in order.
class LoggingCanvas : public FixtureCanvas {
 public:
  struct Call {
    char kind;  // 'W' width, 'H' height, 'T' text output
    std::string text;
  };
  std::vector<Call> log;

  int TextWidth(const std::string& t) override {
    log.push_back({'W', t});
    return FixtureCanvas::TextWidth(t);
  }
  int TextHeight(const std::string& t) override {
    log.push_back({'H', t});
    return FixtureCanvas::TextHeight(t);
  }
  void TextOut(int x, int y, const std::string& t) override {
    log.push_back({'T', t});
    FixtureCanvas::TextOut(x, y, t);
  }
  long Count(char kind) const {
    long n = 0;
    for (const Call& c : log) n += c.kind == kind;
    return n;
  }
};

struct StopRun {};

// A program on the logging canvas, in a folder of its own for the captures.
struct PassRun {
  TempDir folder;
  LoggingCanvas canvas;
  test::FakeTestView view{&canvas};
  FakeProgram f;
  PassRun() {
    f.program.test = &view;
    f.program.state.BANNER_TEXT = BannerText();
    f.program.state.BANNER_POS = 1;
  }
  // The pass stops when its `steps`+1-th progress caption is set.
  void StopAfterSteps(int steps) {
    view.on_caption = [this, steps](const std::string&) {
      if (static_cast<int>(view.captions.size()) == steps) throw StopRun{};
    };
  }
};

// Takes one banner line off the front of `log` at `at`: widths of the line and
// of each longer copy, one height and one output of the drawn line. Returns
// false (with a failure) when the calls are not that shape.
bool BannerLineAt(const std::vector<LoggingCanvas::Call>& log, size_t& at, int* widths = nullptr) {
  const std::string& banner = BannerText();
  const size_t first = at;
  while (at < log.size() && log[at].kind == 'W') ++at;
  if (at == first || at + 1 >= log.size() || log[at].kind != 'H' || log[at + 1].kind != 'T') {
    ADD_FAILURE() << "call " << first << ": not widths, one height and one output";
    return false;
  }
  const std::string& drawn = log[at + 1].text;
  EXPECT_EQ(log[at].text, drawn) << "call " << at << ": the height of the drawn line";
  // The line as measured: the drawn one, perhaps without its leading space.
  std::string line = log[first].text;
  for (size_t i = first + 1; i < at; ++i) {
    line += banner;
    EXPECT_EQ(log[i].text, line) << "call " << i << ": measured again after each append";
  }
  EXPECT_TRUE(drawn == line || drawn == " " + line) << "call " << at + 1;
  if (widths) *widths = static_cast<int>(at - first);
  at += 2;
  return true;
}

TEST(CanvasWork, PassIBannerLinesInItsFirstSteps) {
  PassRun run;
  run.StopAfterSteps(3);  // sizes 3, 4 and 5
  EXPECT_THROW(PassI(run.f.program), StopRun);
  const auto& log = run.canvas.log;
  size_t at = 0;
  long lines = 0, widths = 0;
  while (at < log.size()) {
    int w = 0;
    if (!BannerLineAt(log, at, &w)) break;
    ++lines;
    widths += w;
  }
  EXPECT_EQ(lines, 982 + 976 + 970);
  EXPECT_EQ(run.canvas.Count('T'), lines);
  EXPECT_EQ(run.canvas.Count('H'), lines);
  // One pixel a byte at 3 and 4 points, two at 5: ten copies of the 52-byte
  // text or eleven of a 2-byte tail reach 540 pixels at one, five or six at two.
  EXPECT_GT(widths, lines * 5);
  EXPECT_EQ(run.f.program.state.IMAGE_COUNT, 3);
}

TEST(CanvasWork, PassIIStarAndBannerLinesInItsFirstSteps) {
  PassRun run;
  run.StopAfterSteps(2);  // sizes 3 and 4
  EXPECT_THROW(PassII(run.f.program), StopRun);
  const auto& log = run.canvas.log;
  const std::string star = ToCp932("★");
  size_t at = 0;
  long reads = 0, writes = 0;
  for (int size : {3, 4}) {
    SCOPED_TRACE("size " + std::to_string(size));
    ASSERT_LE(at + 3, log.size());
    EXPECT_EQ(log[at].kind, 'T');
    EXPECT_EQ(log[at + 1].kind, 'W');
    EXPECT_EQ(log[at + 2].kind, 'H');
    for (int i = 0; i < 3; ++i) EXPECT_EQ(log[at + i].text, star);
    at += 3;
    for (int line = 0; line < 20; ++line)
      if (!BannerLineAt(log, at)) return;
    const long w = size / 2 * 2, h = size;  // the fixture's cell of the 2-byte star
    reads += w * h;
    writes += 40 * (w + 1) * (h + 1);
  }
  EXPECT_EQ(at, log.size());
  EXPECT_EQ(run.canvas.Count('T'), 2 * 21);
  EXPECT_EQ(run.canvas.Count('H'), 2 * 21);
  EXPECT_EQ(run.canvas.pixel_reads, reads);
  EXPECT_EQ(run.canvas.pixel_writes, writes);
  EXPECT_EQ(run.f.program.state.IMAGE_COUNT, 2);
}

// Every text line of the six gets a lit pair of cells, two squares of side 1.
TEST(CanvasWork, PassIIIPiecesAndStatusTexts) {
  PassRun run;
  run.canvas.glyphs = [](FixtureCanvas& c, int x, int y, const std::string&) {
    if (c.size != 199) return;
    c.pixels[static_cast<size_t>(y + 1) * kClientWidth + x + 1] = 0x123456;
    c.pixels[static_cast<size_t>(y + 1) * kClientWidth + x + 2] = 0x123456;
  };
  EXPECT_EQ(PassIII(run.f.program), 4);
  const auto& log = run.canvas.log;
  const std::string& banner = BannerText();
  const int pieces[6] = {1, 1, 1, 1, 2, 2};
  size_t at = 0;
  auto status_text = [&](const char* head) {
    ASSERT_LE(at + 2, log.size());
    EXPECT_EQ(log[at].kind, 'H');
    EXPECT_EQ(log[at].text, banner) << "call " << at << ": the row measured for the text";
    EXPECT_EQ(log[at + 1].kind, 'T');
    EXPECT_EQ(log[at + 1].text.rfind(head, 0), 0u) << log[at + 1].text;
    at += 2;
  };
  for (int text = 0; text < 6; ++text) {
    SCOPED_TRACE("text " + std::to_string(text + 1));
    for (int p = 0; p < pieces[text]; ++p) {
      ASSERT_LE(at + 3, log.size());
      EXPECT_EQ(log[at].kind, 'T');
      EXPECT_EQ(log[at + 1].kind, 'W');
      EXPECT_EQ(log[at + 2].kind, 'H');
      EXPECT_EQ(log[at + 1].text, log[at].text);
      EXPECT_EQ(log[at + 2].text, log[at].text);
      at += 3;
    }
    status_text("   ");
    for (int square = 0; square < 2 * pieces[text]; ++square) {
      status_text("X=");
      status_text("Y=");
      status_text("SIZE=1 ");
    }
    status_text("   ");
  }
  EXPECT_EQ(at, log.size());
  EXPECT_EQ(run.canvas.Count('W'), 8);
  EXPECT_EQ(run.canvas.Count('H'), 8 + 6 * 2 + 16 * 3);
  EXPECT_EQ(run.canvas.Count('T'), 8 + 6 * 2 + 16 * 3);
  EXPECT_EQ(run.canvas.rectangles.size(), 16u);
}

TEST(CanvasWork, PassIVStatusTextsEachMeasured) {
  PassRun run;
  SquareList& l = run.f.program.state.SQUARE_LIST;
  const int spans[3] = {0, 5, 128};
  for (int n = 1; n <= 3; ++n) {
    l.X[n] = static_cast<uint16_t>(10 * n);
    l.Y[n] = 20;
    l.SPAN_X[n] = l.SPAN_Y[n] = static_cast<uint16_t>(spans[n - 1]);
  }
  PassIV(run.f.program, 3);
  const auto& log = run.canvas.log;
  ASSERT_EQ(log.size(), 3u * 3 * 2);
  for (size_t i = 0; i < log.size(); i += 2) {
    EXPECT_EQ(log[i].kind, 'H');
    EXPECT_EQ(log[i].text, BannerText());
    EXPECT_EQ(log[i + 1].kind, 'T');
  }
  EXPECT_EQ(run.canvas.rectangles.size(), 2u * (129 + 124 + 1) + 1 + 2 + 3);
}

// [FPS] copies each picture onto the window and shows it at once.
TEST(CanvasWork, PassVShowsEveryFpsPicture) {
  PassRun run;
  for (int i = 0; i < 7; ++i) CAPTURE_IMAGE(run.f.program);
  PassVRead(run.f.program);
  EXPECT_EQ(run.canvas.copies_from, 0);
  EXPECT_EQ(run.view.repaints, 0);
  PassVFps(run.f.program);
  EXPECT_EQ(run.canvas.copies_from, 7);
  EXPECT_EQ(run.view.repaints, 7);
  EXPECT_TRUE(run.canvas.log.empty());
}

}  // namespace
}  // namespace k5
