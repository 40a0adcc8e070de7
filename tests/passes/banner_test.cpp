// BANNER_LINE and the two passes that draw banners, on the fixture canvas.
#include <gtest/gtest.h>

#include <set>

#include "../support/fake_test_view.h"
#include "core/program.h"
#include "passes/banner.h"
#include "passes/image_store.h"
#include "passes/passes.h"
#include "passes/run_driver.h"
#include "platform/cp932.h"
#include "support/temp_dir.h"

namespace k5 {
namespace {

// BANNER_POS counts bytes from 1, so a test that sets it must pass an odd value to begin on a
// two-byte character.
struct BannerFixture : ::testing::Test {
  BannerFixture() {
    program.test = &view;
    program.state.BANNER_TEXT = BannerText();
    program.state.BANNER_POS = 1;
  }
  test::FakeTestView view;
  Program program;
};

TEST_F(BannerFixture, PositionsRunOverOddBytesAndColourFollowsThem) {
  const std::string& text = BannerText();
  ASSERT_EQ(text.size(), 52u);
  // The 52 bytes hold 26 odd positions, so the 27th line shows the wrap back to 1.
  for (int line = 0; line < 27; ++line) {
    int pos = line < 26 ? 1 + 2 * line : 1;  // 1, 3, ..., 51, then 1 again
    BANNER_LINE(program, 20, 0);
    const auto& call = view.fixture.texts.back();
    SCOPED_TRACE("line " + std::to_string(line + 1));
    // Compares the leading space and the tail of the text only; the copies appended after them are
    // left to the next test.
    EXPECT_EQ(call.text.substr(0, 1 + text.size() - (pos - 1)), " " + text.substr(pos - 1));
    EXPECT_EQ(call.font_color, static_cast<uint32_t>(pos * 3000 + 32768));
    EXPECT_EQ(call.brush_color, 0u);
    EXPECT_EQ(view.fixture.pen, 0u);
    EXPECT_EQ(call.font, ToCp932("ＭＳ Ｐゴシック"));
    EXPECT_EQ(call.size, 20);
    EXPECT_EQ(call.x, 0);
    EXPECT_EQ(call.y, 540 - 20 - 30);  // the fixture's cell is `size` tall
  }
  EXPECT_EQ(view.fixture.texts[0].font_color, 35768u);
  EXPECT_EQ(view.fixture.texts[25].font_color, 185768u);
  // The 27th line was drawn from position 1 and moved on by one two-byte step.
  EXPECT_EQ(program.state.BANNER_POS, 3);
}

// The text is measured, and while it is narrower than the window another full copy is added. At 1
// pixel a byte, 52 + 9 * 52 = 520 is too narrow, so a tenth copy is needed.
TEST_F(BannerFixture, LineIsRepeatedUntilWideEnoughMeasuringBeforeEachAppend) {
  struct Case {
    int size;
    uint16_t pos;
    int pixels_per_byte;
    int appends;
  };
  // The window is 540 wide: 52 bytes at 1 pixel need ten copies more, the
  // 2-byte tail eleven; at 75 pixels a byte the 52-byte tail is wide already.
  const Case cases[] = {
      {3, 1, 1, 10}, {3, 51, 1, 11}, {20, 1, 10, 1}, {20, 51, 10, 1}, {150, 1, 75, 0}, {150, 51, 75, 1},
  };
  const std::string& text = BannerText();
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size) + " pos " + std::to_string(c.pos));
    view.fixture.width_of = [&c](const std::string& t, int) { return static_cast<int>(t.size()) * c.pixels_per_byte; };
    view.fixture.width_calls = 0;
    program.state.BANNER_POS = c.pos;
    BANNER_LINE(program, static_cast<uint16_t>(c.size), 0);
    std::string expected = " " + text.substr(c.pos - 1);
    for (int i = 0; i < c.appends; ++i) expected += text;
    EXPECT_EQ(view.fixture.texts.back().text, expected);
    // One measurement goes before each append, and a last one finds the line wide enough.
    EXPECT_EQ(view.fixture.width_calls, c.appends + 1);
  }
}

TEST_F(BannerFixture, TextThatMeasuresNoWiderDoesNotHang) {
  // The width stays at 10 however long the text grows, so waiting for 540 would never end; drawing
  // must still happen once.
  view.fixture.width_of = [](const std::string&, int) { return 10; };
  BANNER_LINE(program, 20, 0);
  EXPECT_EQ(view.fixture.texts.size(), 1u);
}

// The cases sit on both sides of the bounds: 0x81 to 0x9F and 0xDF to 0xFF drop the space.
TEST_F(BannerFixture, LeadingSpaceUnlessSelectorLooksLikeALeadByte) {
  struct Case {
    uint8_t selector;
    bool space;
  };
  const Case cases[] = {{0, true},      {0x80, true},  {0x81, false}, {0x9F, false},
                        {0xA0, true},   {0xDE, true},  {0xDF, false}, {0xFF, false}};
  for (const Case& c : cases) {
    program.state.BANNER_POS = 1;
    BANNER_LINE(program, 20, c.selector);
    EXPECT_EQ(view.fixture.texts.back().text[0] == ' ', c.space) << "selector " << int(c.selector);
  }
}

// Both passes on the fixture canvas, step by step as the captions mark them.
TEST_F(BannerFixture, PassesIAndIIStepsCaptionsAndCounts) {
  test::TempDir folder;
  // One-pixel cells keep the fixture's opaque fills cheap.
  view.fixture.height_of = [](const std::string&, int) { return 1; };
  struct Step {
    size_t lines = 0;
    std::set<int> sizes;
    std::set<bool> spaces;
  };
  std::vector<Step> steps;
  // Credits the texts drawn since the last caption to the step that caption opened, then empties
  // the list for the next one. Before the first caption there is no step, and it returns without
  // clearing.
  auto close_step = [&] {
    if (steps.empty()) return;
    Step& s = steps.back();
    for (const auto& t : view.fixture.texts) {
      if (t.font != ToCp932("ＭＳ Ｐゴシック")) continue;  // Pass II's star
      ++s.lines;
      s.sizes.insert(t.size);
      // Lines begin at odd bytes, so the tail and the copies are of even
      // length: an odd length means the leading space.
      s.spaces.insert(t.text.size() % 2 == 1);
    }
    view.fixture.texts.clear();
  };
  view.on_caption = [&](const std::string&) {
    close_step();
    steps.emplace_back();
  };

  PassI(program);
  // No caption follows the last step, so it has to be closed by hand.
  close_step();
  ASSERT_EQ(steps.size(), 280u);
  EXPECT_EQ(program.state.IMAGE_COUNT, 280);
  // 145936 lines are 5612 rounds of 26 and 24 more, which takes the position from 1 to 1 + 2 * 24
  // = 49.
  EXPECT_EQ(program.state.BANNER_POS, 49);
  const std::string head = ToCp932("KAVRO5 - Pass Ⅰ : 文字描画 (");
  EXPECT_EQ(view.captions[0], head + "1/280)");
  EXPECT_EQ(view.captions[148], head + "149/280)");
  EXPECT_EQ(view.captions[279], head + "280/280)");
  size_t total = 0;
  for (int n = 1; n <= 280; ++n) {
    int size = n <= 148 ? n + 2 : 298 - n;  // 3..150, then 149..18
    const Step& s = steps[n - 1];
    SCOPED_TRACE("step " + std::to_string(n));
    // Small sizes draw more lines: 982 at size 3, but 100 at size 150.
    EXPECT_EQ(s.lines, static_cast<size_t>(1000 - 6 * size));
    // A set with a single element shows that the size did not change within the step.
    EXPECT_EQ(s.sizes, std::set<int>{size});
    // These are the selector ranges 0x81 to 0x9F and 0xDF to 0xFF, met here by the step number.
    // Steps 256 to 280 have the space again, as a step number cut to one byte would.
    bool space = !((n >= 129 && n <= 159) || (n >= 223 && n <= 255));
    EXPECT_EQ(s.spaces, std::set<bool>{space});
    total += s.lines;
  }
  EXPECT_EQ(total, 145936u);

  // Both lists are emptied so that Pass II's steps and captions are indexed from 0 again.
  steps.clear();
  view.captions.clear();
  PassII(program);
  close_step();
  ASSERT_EQ(steps.size(), 78u);
  // Image numbers carry on from Pass I: 280 + 78.
  EXPECT_EQ(program.state.IMAGE_COUNT, 358);
  // 78 steps of 20 lines are 1560, exactly 60 rounds of 26, so the position ends where it began.
  EXPECT_EQ(program.state.BANNER_POS, 49);
  const std::string head2 = ToCp932("KAVRO5 - Pass Ⅱ : 図形描画 (");
  EXPECT_EQ(view.captions[0], head2 + "1/78)");
  EXPECT_EQ(view.captions[77], head2 + "78/78)");
  for (const Step& s : steps) {
    EXPECT_EQ(s.lines, 20u);
    EXPECT_EQ(s.sizes, std::set<int>{20});
    EXPECT_EQ(s.spaces, std::set<bool>{true});
  }

  EXPECT_TRUE(FileExists("K5I358.BMP"));
  // The first and last numbers stand for the run, showing that images from both passes are erased.
  ERASE_RUN_IMAGES(program);
  EXPECT_FALSE(FileExists("K5I1.BMP"));
  EXPECT_FALSE(FileExists("K5I358.BMP"));
}

}  // namespace
}  // namespace k5
