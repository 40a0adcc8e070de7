// The canvas against the same work done on QImage and QPainter directly:
// single pixels read and written, and banner lines drawn.
#include <QFontMetrics>
#include <QPainter>

#include "passes/banner.h"
#include "passes/run_driver.h"
#include "platform/cp932.h"
#include "qt/canvas.h"
#include "qt_bench_main.h"
#include "core/program.h"

namespace {

using k5::kClientHeight;
using k5::kClientWidth;

// The passes reach the canvas through the interface; so do these loops.
k5::Canvas& ThroughInterface(k5::ImageCanvas& canvas) {
  // Passing the pointer through DoNotOptimize makes the compiler forget that it points to an
  // ImageCanvas, so calls through the returned reference cannot be resolved for that class at
  // compile time.
  k5::Canvas* c = &canvas;
  benchmark::DoNotOptimize(c);
  return *c;
}

constexpr int kSide = 100;  // a 100 x 100 block, x outer and y inner as in Pass II

void BM_CanvasPixelRead(benchmark::State& state) {
  k5::ImageCanvas image_canvas;
  k5::Canvas& canvas = ThroughInterface(image_canvas);
  uint32_t sum = 0;
  for (auto _ : state) {
    for (int x = 0; x < kSide; ++x)
      for (int y = 0; y < kSide; ++y) sum += canvas.Pixels(x, y);
    // Without this use of the sum the reads would have no visible effect and could be dropped. The
    // sum is unsigned and may wrap; its value does not matter.
    benchmark::DoNotOptimize(sum);
  }
  // An item is one pixel, 100 x 100 = 10000 per iteration, so the rates of all the pixel
  // benchmarks compare directly.
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_CanvasPixelRead);

void BM_QImagePixelRead(benchmark::State& state) {
  QImage image(kClientWidth, kClientHeight, QImage::Format_RGB32);
  // A QImage made from a size and format starts with uninitialized pixels, so it is filled before
  // anything reads it.
  image.fill(Qt::black);
  uint32_t sum = 0;
  for (auto _ : state) {
    for (int x = 0; x < kSide; ++x)
      for (int y = 0; y < kSide; ++y) sum += image.pixel(x, y);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_QImagePixelRead);

// The floor: bounds test, scan-line load and colour swap inlined.
void BM_ScanLinePixelRead(benchmark::State& state) {
  QImage image(kClientWidth, kClientHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  const uchar* bits = image.constBits();
  const qsizetype stride = image.bytesPerLine();
  // Hides where the pointer came from, so that the loads below cannot be worked out from the fill
  // above.
  benchmark::DoNotOptimize(bits);
  uint32_t sum = 0;
  for (auto _ : state) {
    for (int x = 0; x < kSide; ++x)
      for (int y = 0; y < kSide; ++y) {
        // One unsigned comparison covers both ends of the range: x = -1 becomes 4294967295 and
        // fails the same test as an x that is too large.
        if (static_cast<unsigned>(x) >= kClientWidth || static_cast<unsigned>(y) >= kClientHeight) continue;
        // The stride is in bytes and is applied before the cast; x then counts 4-byte pixels.
        // Pixel (3, 2) lies at byte 2 * stride + 12.
        sum += k5::ImageCanvas::FromRgb(reinterpret_cast<const QRgb*>(bits + y * stride)[x]);
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ScanLinePixelRead);

void BM_CanvasPixelWrite(benchmark::State& state) {
  k5::ImageCanvas image_canvas;
  k5::Canvas& canvas = ThroughInterface(image_canvas);
  uint32_t color = 0;
  for (auto _ : state) {
    for (int x = 0; x < kSide; ++x)
      for (int y = 0; y < kSide; ++y) canvas.SetPixels(x, y, color++);
    // Makes the compiler treat the written pixels as observed, so that the stores of one iteration
    // are not dropped because the next overwrites them.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_CanvasPixelWrite);

void BM_QImagePixelWrite(benchmark::State& state) {
  QImage image(kClientWidth, kClientHeight, QImage::Format_RGB32);
  uint32_t color = 0;
  for (auto _ : state) {
    for (int x = 0; x < kSide; ++x)
      for (int y = 0; y < kSide; ++y) image.setPixel(x, y, k5::ImageCanvas::ToRgb(color++));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_QImagePixelWrite);

void BM_ScanLinePixelWrite(benchmark::State& state) {
  QImage image(kClientWidth, kClientHeight, QImage::Format_RGB32);
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  benchmark::DoNotOptimize(bits);
  uint32_t color = 0;
  for (auto _ : state) {
    for (int x = 0; x < kSide; ++x)
      for (int y = 0; y < kSide; ++y) {
        if (static_cast<unsigned>(x) >= kClientWidth || static_cast<unsigned>(y) >= kClientHeight) continue;
        reinterpret_cast<QRgb*>(bits + y * stride)[x] = k5::ImageCanvas::ToRgb(color++);
      }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ScanLinePixelWrite);

// A test window around a bare canvas, for BANNER_LINE.
class CanvasView : public k5::TestView {
 public:
  void Show() override {}
  void Hide() override {}
  void SetCaption(const std::string&) override {}
  std::string Caption() const override { return {}; }
  // BM_BannerLineDirect has the same 540 written out for its fill width and its line position, so
  // change them together or the two benchmarks draw different lines.
  int Width() const override { return 540; }
  int Height() const override { return 540; }
  k5::Canvas& canvas() override { return canvas_; }
  void RepaintNow() override {}

 private:
  k5::ImageCanvas canvas_;
};

void BM_BannerLine(benchmark::State& state) {
  const auto size = static_cast<uint16_t>(state.range(0));
  CanvasView view;
  k5::Program program;
  // The program holds a plain pointer to the view, which is declared first and so outlives it.
  program.test = &view;
  program.state.BANNER_TEXT = k5::BannerText();
  program.state.BANNER_POS = 1;
  // View and program are set up once, outside the timing, so the banner state carries over from
  // one iteration to the next.
  for (auto _ : state) k5::BANNER_LINE(program, size, 0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BannerLine)->Arg(3)->Arg(20)->Arg(150);

// The same lines with QPainter and QFontMetrics called directly on UTF-16
// text: the font built once, the same measurements and the same one drawText.
void BM_BannerLineDirect(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  QImage image(kClientWidth, kClientHeight, QImage::Format_RGB32);
  // 3780 dots per metre is about 96 DPI (3780 * 0.0254 = 96.01). It is set before the metrics and
  // the painter are made from the image.
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  image.fill(Qt::black);
  QFont font(QString::fromUtf8(k5::kPGothic));
  font.setPixelSize(k5::ImageCanvas::PixelSize(size));
  font.setStyleStrategy(QFont::NoAntialias);
  font.setHintingPreference(QFont::PreferFullHinting);
  QFontMetrics metrics(font, &image);
  QPainter painter(&image);
  painter.setFont(font);
  // Opaque mode paints the background behind the glyphs, so a new line covers the old one instead
  // of piling up on it.
  painter.setBackgroundMode(Qt::OpaqueMode);
  const QString text = QString::fromUtf8("KAVRO5 Working...   ＫＡＶＲＯ５計測中。。。        ");
  const std::string bytes = k5::BannerText();
  int pos = 1;
  for (auto _ : state) {
    if (static_cast<int>(bytes.size()) < pos) pos = 1;
    // Bytes to characters: the first 20 bytes are one byte each, then two.
    int first = pos <= 20 ? pos - 1 : 20 + (pos - 21) / 2;
    // pos counts bytes from 1 and first counts characters from 0: pos 19 gives 18, 21 gives 20,
    // and 23 gives 21.
    QString line = text.mid(first);
    painter.setPen(QColor::fromRgb(k5::ImageCanvas::ToRgb(static_cast<uint32_t>(pos) * 3000 + 32768)));
    painter.setBackground(QBrush(Qt::black));
    int width = metrics.horizontalAdvance(line);
    // Appends the whole text until the line spans the window, measuring the full line again each
    // time; small sizes need more rounds than large ones.
    while (width < 540) {
      line += text;
      width = metrics.horizontalAdvance(line);
    }
    line.prepend(QLatin1Char(' '));
    benchmark::DoNotOptimize(metrics.horizontalAdvance(line));  // the canvas measures for the height too
    int height = metrics.height();
    // drawText takes the baseline, so the ascent is added to the line's top. With height 20 and
    // ascent 16, the top is 490 and the baseline 506.
    painter.drawText(QPoint(0, 540 - height - 30 + metrics.ascent()), line);
    pos += 2;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BannerLineDirect)->Arg(3)->Arg(20)->Arg(150);

}  // namespace

KAVRO5_QT_BENCHMARK_MAIN();
