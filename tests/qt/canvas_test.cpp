// The real canvas: rectangles, single pixels, solid text in the IPA fonts and
// the copies to and from the work-image bitmap.
#include "qt/canvas.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QString>
#include <vector>

#include "platform/cp932.h"

// Qt's text layout for a width, as every call into it from this program
// reaches it: the executable's definition stands in front of the library's,
// notes the text while a test listens and hands the call on.
namespace {
std::vector<std::string>* g_laid_out = nullptr;  // UTF-8
}  // namespace

int QFontMetrics::horizontalAdvance(const QString& text, int len) const {
  using Real = int (*)(const QFontMetrics*, const QString&, int);
  static const auto real =
      reinterpret_cast<Real>(dlsym(RTLD_NEXT, "_ZNK12QFontMetrics17horizontalAdvanceERK7QStringi"));
  if (g_laid_out) g_laid_out->push_back(text.toStdString());
  return real(this, text, len);
}

namespace k5 {
namespace {

void Clear(ImageCanvas& canvas) {
  Bitmap black;
  black.bits.assign(Bitmap::kBytes, 0);
  canvas.CopyRectFrom(black);
}

TEST(ImageCanvas, RectangleCoversX1ToX2Minus1WithBorderInPenAndInsideInBrush) {
  struct Case {
    int x1, y1, x2, y2;
  };
  const Case cases[] = {
      {10, 10, 20, 15},     // ordinary
      {40, 40, 43, 43},     // one pixel of inside
      {30, 30, 32, 32},     // all border
      {5, 5, 6, 9},         // one column
      {50, 50, 50, 60},     // x2 = x1: nothing
      {60, 60, 55, 70},     // x2 < x1: nothing
      {70, 70, 80, 70},     // y2 = y1: nothing
      {-5, -5, 4, 3},       // clipped at the top left
      {520, 500, 600, 600}, // clipped at the bottom right
      {600, 600, 700, 700}, // wholly outside
  };
  const uint32_t pen = 0x0000FF, brush = 0xFF0000;
  ImageCanvas canvas;
  canvas.SetPenColor(pen);
  canvas.SetBrushColor(brush);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    Clear(canvas);
    canvas.Rectangle(c.x1, c.y1, c.x2, c.y2);
    int wrong = 0;
    for (int y = 0; y < kClientHeight; ++y)
      for (int x = 0; x < kClientWidth; ++x) {
        bool in = x >= c.x1 && x < c.x2 && y >= c.y1 && y < c.y2;
        bool edge = x == c.x1 || x == c.x2 - 1 || y == c.y1 || y == c.y2 - 1;
        uint32_t expected = !in ? 0 : edge ? pen : brush;
        if (canvas.Pixels(x, y) != expected && wrong++ < 5)
          ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << canvas.Pixels(x, y);
      }
  }
}

TEST(ImageCanvas, PixelsOutsideTheClientAreaReadInvalidAndIgnoreWrites) {
  ImageCanvas canvas;
  const QImage before = canvas.image().copy();
  const QPoint outside[] = {{-1, 0}, {0, -1}, {kClientWidth, 0}, {0, kClientHeight}, {539, 539}, {100000, 5}};
  for (QPoint p : outside) {
    EXPECT_EQ(canvas.Pixels(p.x(), p.y()), kInvalidColor) << p.x() << "," << p.y();
    canvas.SetPixels(p.x(), p.y(), 0x123456);
  }
  EXPECT_EQ(canvas.image(), before);

  // Inside, a colour comes back as written; red is the low byte; black is 0.
  EXPECT_EQ(canvas.Pixels(0, 0), 0u);
  const QPoint inside[] = {{0, 0}, {kClientWidth - 1, kClientHeight - 1}, {7, 300}};
  for (QPoint p : inside) {
    canvas.SetPixels(p.x(), p.y(), 0x123456);
    EXPECT_EQ(canvas.Pixels(p.x(), p.y()), 0x123456u);
    EXPECT_EQ(canvas.image().pixel(p), qRgb(0x56, 0x34, 0x12));
  }
}

TEST(ImageCanvas, TextIsSolidFontColourOnAFilledCellInTheIpaFonts) {
  struct Case {
    const char* name;
    const char* family;
  };
  const Case cases[] = {
      {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ ゴシック", "IPAGothic"}, {"ＭＳ 明朝", "IPAMincho"}};
  const std::string text = ToCp932("KAVRO5 計測中。★");
  const uint32_t font = 0x0F4240, brush = 0x00FF00;
  ImageCanvas canvas;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear(canvas);
    canvas.SetFontName(ToCp932(c.name));
    canvas.SetFontSize(20);
    canvas.SetFontColor(font);
    canvas.SetBrushColor(brush);
    EXPECT_EQ(QFontInfo(canvas.CurrentFont()).family(), c.family);
    const int x0 = 5, y0 = 7;
    canvas.TextOut(x0, y0, text);
    const int w = canvas.TextWidth(text), h = canvas.TextHeight(text);
    EXPECT_GT(w, 100);
    EXPECT_EQ(h, canvas.TextHeight("A"));
    int font_pixels = 0, wrong = 0;
    for (int y = 0; y < kClientHeight; ++y)
      for (int x = 0; x < kClientWidth; ++x) {
        uint32_t v = canvas.Pixels(x, y);
        bool in_cell = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
        font_pixels += v == font;
        bool ok = in_cell ? (v == font || v == brush) : v == 0;
        if (!ok && wrong++ < 5) ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << v;
      }
    EXPECT_GT(font_pixels, 200);
  }
}

TEST(ImageCanvas, PointSizesBecome96DpiPixelsAndAdvancesWholePixels) {
  ImageCanvas canvas;
  canvas.SetFontName(ToCp932("ＭＳ ゴシック"));
  const std::pair<int, int> sizes[] = {{3, 4}, {9, 12}, {20, 27}, {80, 107}, {150, 200}};
  for (auto [points, pixels] : sizes) {
    canvas.SetFontSize(points);
    EXPECT_EQ(canvas.CurrentFont().pixelSize(), pixels) << points;
  }
  // Fixed-pitch half-width characters at 20 points: 14 pixels each, not 13.5.
  canvas.SetFontSize(20);
  EXPECT_EQ(canvas.TextWidth("A"), 14);
  EXPECT_EQ(canvas.TextWidth(std::string(10, 'A')), 140);
  EXPECT_EQ(canvas.TextWidth(ToCp932("計測")), 54);
}

TEST(ImageCanvas, CopiesToAndFromTheBitmapKeepEveryPixelAndBlackenTheStrip) {
  ImageCanvas canvas;
  for (int y = 0; y < kClientHeight; ++y)
    for (int x = 0; x < kClientWidth; ++x) canvas.SetPixels(x, y, static_cast<uint32_t>(x * 7919 + y * 104729) & 0xFFFFFF);
  Bitmap bitmap;
  bitmap.bits.assign(Bitmap::kBytes, 0xFF);
  canvas.CopyRectTo(bitmap);
  ASSERT_EQ(bitmap.bits.size(), Bitmap::kBytes);
  for (int row = 0; row < Bitmap::kSide; ++row) {  // bottom-up: row 0 is y 539
    int y = Bitmap::kSide - 1 - row;
    const uint8_t* p = &bitmap.bits[static_cast<size_t>(row) * Bitmap::kStride];
    int first_black = y < kClientHeight ? kClientWidth : 0;
    for (int x = first_black; x < Bitmap::kSide; ++x)
      ASSERT_TRUE(p[3 * x] == 0 && p[3 * x + 1] == 0 && p[3 * x + 2] == 0) << x << "," << y;
  }
  ImageCanvas other;
  other.CopyRectFrom(bitmap);
  EXPECT_EQ(other.image(), canvas.image());
}

// Both measurements lay out the very text they are given, on every call: the
// passes time them. The height is still the font's cell height, for any text.
TEST(ImageCanvas, EachMeasurementLaysOutItsOwnText) {
  ImageCanvas canvas;
  canvas.SetFontName(ToCp932("ＭＳ Ｐゴシック"));
  canvas.SetFontSize(20);
  const int cell = QFontMetrics(canvas.CurrentFont()).height();
  std::vector<std::string> laid_out;
  g_laid_out = &laid_out;
  const std::string texts[] = {"A", ToCp932("ＫＡＶＲＯ５計測中。。。"), std::string(67, ' '), "A"};
  std::vector<std::string> expected;
  for (const std::string& text : texts) {
    const std::string wide = ToUtf8(text);
    EXPECT_EQ(canvas.TextHeight(text), cell);
    expected.push_back(wide);
    canvas.TextWidth(text);
    expected.push_back(wide);
  }
  g_laid_out = nullptr;
  EXPECT_EQ(laid_out, expected);
}

}  // namespace
}  // namespace k5
