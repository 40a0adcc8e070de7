// The DIB-section canvas: exact pixels, GDI text from CP932 in the Japanese
// fonts, rectangles, and captures to and from the work-image bitmap.
#include "win/canvas.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "win/import_hook.h"

namespace k5 {
namespace {


TEST(DibCanvas, PixelsAreExactInsideAndInvalidOutside) {
  DibCanvas canvas;
  EXPECT_EQ(canvas.Pixels(0, 0), 0u) << "starts black";
  // Colours hold red in the low byte and blue in the third, so 0x0000FF is red. The first two
  // points are opposite corners of the 532 x 513 area.
  const struct {
    int x, y;
    uint32_t color;
  } points[] = {{0, 0, 0x0000FF}, {531, 512, 0xFF0000}, {100, 200, 0x123456}, {5, 7, 0xFFFFFF}};
  for (const auto& p : points) {
    canvas.SetPixels(p.x, p.y, p.color);
    EXPECT_EQ(canvas.Pixels(p.x, p.y), p.color) << p.x << "," << p.y;
  }
  // 532 and 513 are the first column and row outside. (539, 539) lies within the 540-pixel side of
  // the work-image bitmap but still outside the canvas.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {532, 0}, {0, 513}, {539, 539}}) {
    canvas.SetPixels(x, y, 0x00FF00);  // does nothing
    EXPECT_EQ(canvas.Pixels(x, y), kInvalidColor) << x << "," << y;
  }
}

TEST(DibCanvas, RectangleHasPenBorderAndBrushInsideClipped) {
  DibCanvas canvas;
  canvas.SetPenColor(0x0000FF);
  canvas.SetBrushColor(0x00FF00);
  // The right and bottom edges are exclusive: the border runs along columns 10 and 19 and rows 10
  // and 14, leaving columns 11 to 18 and rows 11 to 13 for the brush.
  canvas.Rectangle(10, 10, 20, 15);
  EXPECT_EQ(canvas.Pixels(10, 10), 0x0000FFu);
  EXPECT_EQ(canvas.Pixels(19, 14), 0x0000FFu);
  EXPECT_EQ(canvas.Pixels(11, 11), 0x00FF00u);
  EXPECT_EQ(canvas.Pixels(20, 10), 0u) << "right edge excluded";
  canvas.Rectangle(525, 505, 600, 600);  // clipped, no fault
  // The right and bottom borders would fall at 599, outside the canvas, so the last visible pixel
  // shows the brush. Clipping must not pull the border inwards.
  EXPECT_EQ(canvas.Pixels(531, 512), 0x00FF00u);
  canvas.Rectangle(30, 30, 30, 40);  // empty
  EXPECT_EQ(canvas.Pixels(30, 30), 0u);
}

TEST(DibCanvas, TextIsDrawnOpaqueInTheFontColourFromCp932) {
  DibCanvas canvas;
  canvas.SetFontName(ToCp932("ＭＳ ゴシック"));
  canvas.SetFontSize(24);
  canvas.SetFontColor(0x00FFFF);
  canvas.SetBrushColor(0x800000);
  const std::string text = ToCp932("計測Ⅳ");
  const int w = canvas.TextWidth(text), h = canvas.TextHeight(text);
  EXPECT_EQ(h, canvas.TextHeight("A")) << "one line height for every text";
  EXPECT_GT(w, 3 * 24);  // three full-width characters at 32 pixels
  canvas.TextOut(40, 50, text);
  std::set<uint32_t> colours;
  for (int y = 50; y < 50 + h; ++y)
    for (int x = 40; x < 40 + w; ++x) colours.insert(canvas.Pixels(x, y));
  // Comparing the whole set rules out blended edge colours from font smoothing, and also fails if
  // no glyph pixel or no background pixel was drawn.
  EXPECT_EQ(colours, (std::set<uint32_t>{0x00FFFF, 0x800000})) << "solid glyphs on the filled cell only";
  EXPECT_EQ(canvas.Pixels(39, 50), 0u);
  EXPECT_EQ(canvas.Pixels(40 + w, 50), 0u);
}

TEST(DibCanvas, FontSizeFollowsPointsAt96Dpi) {
  DibCanvas canvas;
  canvas.SetFontName(ToCp932("ＭＳ 明朝"));
  canvas.SetFontSize(9);
  const int small = canvas.TextHeight("A");
  canvas.SetFontSize(36);
  const int large = canvas.TextHeight("A");
  // At 96 dpi a point is 4/3 pixel, so 9 points give 12 pixels and 36 give 48. The cell may be
  // taller than that, hence lower bounds; a size taken as pixels would miss them.
  EXPECT_GE(small, 12);
  EXPECT_GE(large, 48);
  EXPECT_LT(large, 60);
}

// The height GDI gives in the extent of any text in that font, the cell height.
TEST(DibCanvas, TextHeightIsTheHeightGdiMeasuresForEveryText) {
  DibCanvas canvas;
  for (const char* family : {"ＭＳ 明朝", "ＭＳ Ｐゴシック"})
    for (int points : {3, 18, 20, 150, 199}) {
      canvas.SetFontName(ToCp932(family));
      canvas.SetFontSize(points);
      for (const std::string& text : {std::string(), std::string("A"), ToCp932("鬱蠱◆▲"), std::string(67, ' ')}) {
        const int height = canvas.TextHeight(text);
        std::wstring wide(text.begin(), text.end());  // only the size matters, not the glyphs
        // Measured on the canvas's own device context, so this relies on the TextHeight call above
        // having left the current font selected there.
        SIZE size{};
        GetTextExtentPoint32W(canvas.dc(), wide.data(), static_cast<int>(wide.size()), &size);
        EXPECT_EQ(height, size.cy) << points << " points, " << text.size() << " bytes";
      }
    }
}

TEST(DibCanvas, CaptureAndRestoreRoundTripWithBlackBeyondTheClientArea) {
  DibCanvas canvas;
  // The sampled values stay below 2^24 and so fit the three colour bytes. Pixel (5, 7) gets 5 * 31
  // + 7 * 977 = 6994, or 0x001B52: blue 0x00, green 0x1B, red 0x52.
  for (int y = 0; y < kClientHeight; y += 7)
    for (int x = 0; x < kClientWidth; x += 5) canvas.SetPixels(x, y, static_cast<uint32_t>(x * 31 + y * 977));
  Bitmap bitmap;
  canvas.CopyRectTo(bitmap);
  ASSERT_EQ(bitmap.bits.size(), Bitmap::kBytes);
  // Bottom-up rows, blue green red: pixel (0, 7) sits in row 540 - 1 - 7.
  const uint32_t c = canvas.Pixels(5, 7);
  const uint8_t* p = bitmap.bits.data() + (Bitmap::kSide - 1 - 7) * Bitmap::kStride + 5 * 3;
  EXPECT_EQ(p[0], c >> 16 & 0xFF);
  EXPECT_EQ(p[2], c & 0xFF);
  EXPECT_EQ(bitmap.bits[(Bitmap::kSide - 1 - 520) * Bitmap::kStride], 0) << "below the client area";
  // A new canvas starts black, so the sampled colours can only have come from the bitmap.
  DibCanvas other;
  other.CopyRectFrom(bitmap);
  for (int y = 0; y < kClientHeight; y += 7)
    for (int x = 0; x < kClientWidth; x += 5) ASSERT_EQ(other.Pixels(x, y), canvas.Pixels(x, y));
}

// Both measurements ask GDI for the extent of the very text they are given,
// on every call: the passes time them.
std::vector<std::wstring> g_measured;
// The replacement must be a plain function with GDI's signature and cannot capture anything, so it
// finds the hook through this global.
test::ImportHook* g_extent_hook = nullptr;
BOOL WINAPI NotedExtent(HDC dc, LPCWSTR text, int count, LPSIZE size) {
  // The text is copied by its count, since GDI does not need a terminating null here.
  g_measured.emplace_back(text, static_cast<size_t>(count));
  return g_extent_hook->real<decltype(&GetTextExtentPoint32W)>()(dc, text, count, size);
}

TEST(DibCanvas, EachMeasurementAsksGdiForItsOwnTextsExtent) {
  DibCanvas canvas;
  canvas.SetFontName(ToCp932("ＭＳ Ｐゴシック"));
  canvas.SetFontSize(20);
  TEXTMETRICW metrics{};
  canvas.TextWidth("A");  // the font is built
  GetTextMetricsW(canvas.dc(), &metrics);
  // Hooked only after the warm-up call above, so that measurement is not among the recorded ones.
  test::ImportHook hook("gdi32.dll", "GetTextExtentPoint32W", reinterpret_cast<void*>(&NotedExtent));
  ASSERT_TRUE(hook.hooked()) << "the canvas imports GetTextExtentPoint32W";
  g_extent_hook = &hook;
  g_measured.clear();
  // "A" comes twice so that a result remembered from the first time would show up as a missing
  // call.
  const std::string texts[] = {"A", ToCp932("ＫＡＶＲＯ５計測中。。。"), std::string(67, ' '), "A"};
  std::vector<std::wstring> expected;
  for (const std::string& text : texts) {
    const std::string utf8 = ToUtf8(text);
    // The first conversion only asks for the length. With an explicit byte count no terminator is
    // included, so the result matches the count the canvas should pass.
    std::wstring wide(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), static_cast<int>(wide.size()));
    EXPECT_EQ(canvas.TextHeight(text), metrics.tmHeight);
    // Pushed once for TextHeight and once for TextWidth: four texts make eight expected calls.
    expected.push_back(wide);
    canvas.TextWidth(text);
    expected.push_back(wide);
  }
  // NotedExtent calls through this pointer, so nothing may be measured through the hook from here
  // on.
  g_extent_hook = nullptr;
  EXPECT_EQ(g_measured, expected);
}

}  // namespace
}  // namespace k5
