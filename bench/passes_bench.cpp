// Passes III, IV and V, once each as in a full run: each pass's seconds beside
// the count of its primitive operations (pixels read and cells examined,
// rectangles drawn, images and bytes read), so that the cost per operation can
// be compared between machines. Runs on the off-screen image canvas when it
// draws text, otherwise on the fixture canvas with stand-in glyphs (the counts
// are then those of the stand-ins, the times those of the fixture's pixel array).
//
// BM_Run/window:0 and BM_Run/window:1: Passes I to IV in a row as a run makes
// them, directly on a bare image canvas with no window, and on the test
// window. A run of kavro5 should spend little more than the direct figures:
// what a window adds is screen copies, which are not the measured work. Run
// each in a process of its own (--benchmark_filter='BM_Run/window:0/'), so
// that neither finds the fonts the other has warmed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "../tests/support/fakes.h"
#include "core/program.h"
#include "core/work_images.h"
#include "passes/bmp_file.h"
#include "passes/image_store.h"
#include "passes/status_row.h"
#include "passes/pass5_images.h"
#include "passes/passes.h"
#include "platform/cp932.h"
#include "platform/cp932_wide.h"
#include "platform/time_source.h"
#include "qt/canvas.h"
#include "qt/test_window.h"
#include "qt_bench_main.h"
#include "passes/run_driver.h"

namespace k5 {
namespace {

using test::FakeMainView;
using test::FixtureCanvas;
using test::TempDir;

// Forwards to a canvas and counts what the passes ask of it. A 199-point font
// starts a new text block of the square decomposition. Pixel reads go straight
// to the inner canvas's surface, uncounted: a block's reads are its texts' extent.
class CountingCanvas : public Canvas {
 public:
  struct Block {
    int width = 0, height = 0;  // of the texts drawn at 199 points
    std::vector<std::array<int, 3>> squares;  // x, y, side
    long Reads() const {
      return static_cast<long>(std::min(width, PixelBuffer::kColumns)) * std::min(height, PixelBuffer::kRows);
    }
  };
  explicit CountingCanvas(Canvas& inner) : inner_(inner) { ShareSurfaceOf(inner_); }

  std::vector<Block> blocks;
  long rectangles = 0, texts = 0;
  double rectangle_pixels = 0;  // the area the rectangles cover, clipped to the client area

  long PixelReads() const {
    long reads = 0;
    for (const Block& b : blocks) reads += b.Reads();
    return reads;
  }

  void SetFontName(const std::string& n) override { inner_.SetFontName(n); }
  void SetFontSize(int points) override {
    if (points == 199) blocks.emplace_back();
    points_ = points;
    inner_.SetFontSize(points);
  }
  void SetFontColor(uint32_t c) override { inner_.SetFontColor(c); }
  void SetPenColor(uint32_t c) override { inner_.SetPenColor(c); }
  void SetBrushColor(uint32_t c) override { inner_.SetBrushColor(c); }
  void TextOut(int x, int y, const std::string& t) override {
    ++texts;
    inner_.TextOut(x, y, t);
    ShareSurfaceOf(inner_);
  }
  int TextWidth(const std::string& t) override {
    const int w = inner_.TextWidth(t);
    if (points_ == 199 && !blocks.empty()) blocks.back().width = w;
    return w;
  }
  int TextHeight(const std::string& t) override {
    const int h = inner_.TextHeight(t);
    if (points_ == 199 && !blocks.empty()) blocks.back().height += h;
    return h;
  }
  void Rectangle(int x1, int y1, int x2, int y2) override {
    ++rectangles;
    const int w = std::min(x2, kClientWidth) - std::max(x1, 0);
    const int h = std::min(y2, kClientHeight) - std::max(y1, 0);
    if (w > 0 && h > 0) rectangle_pixels += static_cast<double>(w) * h;
    if (record_squares && !blocks.empty()) blocks.back().squares.push_back({x1, y1, x2 - x1 + 1});
    inner_.Rectangle(x1, y1, x2, y2);
  }
  void CopyRectTo(Bitmap& b) override { inner_.CopyRectTo(b); }
  void CopyRectFrom(const Bitmap& b) override { inner_.CopyRectFrom(b); }

  bool record_squares = false;

 protected:
  // Only for an inner canvas without a surface (the fixture).
  uint32_t ReadPixel(int x, int y) override { return inner_.Pixels(x, y); }
  void WritePixel(int x, int y, uint32_t c) override { inner_.SetPixels(x, y, c); }

 private:
  Canvas& inner_;
  int points_ = 0;
};

class BenchView : public TestView {
 public:
  explicit BenchView(Canvas& canvas) : canvas_(canvas) {}
  void Show() override {}
  void Hide() override {}
  void SetCaption(const std::string& t) override { caption_ = t; }
  std::string Caption() const override { return caption_; }
  int Width() const override { return kWindowWidth; }
  int Height() const override { return kWindowHeight; }
  Canvas& canvas() override { return canvas_; }
  void RepaintNow() override {}

 private:
  Canvas& canvas_;
  std::string caption_;
};

// Stand-in glyphs for the fixture canvas: a ring with a bar through it in each
// character cell (the ideographic space draws nothing), at the 199-point size
// a 96-DPI screen gives (265 pixels tall, 264 wide per character).
void UseStandInGlyphs(FixtureCanvas& c) {
  c.width_of = [](const std::string& t, int size) {
    return size == 199 ? static_cast<int>(t.size()) * 132 : static_cast<int>(t.size()) * std::max(size / 2, 1);
  };
  c.height_of = [](const std::string&, int size) { return size == 199 ? 265 : std::max(size, 1); };
  c.glyphs = [](FixtureCanvas& canvas, int x0, int y0, const std::string& text) {
    if (canvas.size != 199) return;
    for (size_t k = 0; k + 1 < text.size(); k += 2) {
      if (static_cast<uint8_t>(text[k]) == 0x81 && text[k + 1] == 0x40) continue;
      const double cx = x0 + 132.0 * k + 132, cy = y0 + 132.5, r = 110;
      for (int y = y0; y < y0 + 265; ++y)
        for (int x = x0 + 132 * static_cast<int>(k); x < x0 + 132 * static_cast<int>(k) + 264; ++x) {
          const double d = std::hypot(x - cx, y - cy);
          if ((d > 0.55 * r && d < 0.85 * r) || std::abs(y - cy) < 18) canvas.Fill(x, y, x + 1, y + 1, canvas.font_color);
        }
    }
  };
}

// A run's surroundings over the best canvas there is.
struct Bench {
  std::unique_ptr<ImageCanvas> real;
  FixtureCanvas fixture;
  std::unique_ptr<CountingCanvas> counting;
  std::unique_ptr<BenchView> view;
  FakeMainView main;
  SystemTimeSource time;
  Program program;
  bool on_image_canvas = false;

  Bench() {
    real = std::make_unique<ImageCanvas>();
    // The image canvas is used once it draws a glyph.
    real->SetFontName(ToCp932("ＭＳ 明朝"));
    real->SetFontSize(199);
    real->SetFontColor(0xFFFFFF);
    real->SetBrushColor(0);
    real->SetPenColor(0);
    real->TextOut(0, 0, ToCp932("★"));
    for (int y = 0; y < 265 && !on_image_canvas; ++y)
      for (int x = 0; x < 265 && !on_image_canvas; ++x) on_image_canvas = real->Pixels(x, y) != 0;
    if (on_image_canvas) {
      real->Rectangle(0, 0, kClientWidth + 1, kClientHeight + 1);
    } else {
      UseStandInGlyphs(fixture);
    }
    counting = std::make_unique<CountingCanvas>(on_image_canvas ? static_cast<Canvas&>(*real) : fixture);
    view = std::make_unique<BenchView>(*counting);
    program.main = &main;
    program.test = view.get();
    program.time = &time;
    program.state.BANNER_TEXT = ToCp932("KAVRO5 Working...   ＫＡＶＲＯ５計測中。。。        ");
  }
};

double Seconds(const std::chrono::steady_clock::time_point& since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Cells the search examines for one text: the rescans from (0, 0), and the
// growth's candidates 1, 2, ... each in full.
double CellsExamined(const CountingCanvas::Block& b) {
  const double w = std::min(b.width, PixelBuffer::kColumns);
  const double h = std::min(b.height, PixelBuffer::kRows);
  double cells = w * h;  // the last scan, which finds nothing
  for (const auto& [x, y, side] : b.squares) {
    cells += y * w + x + 1;
    for (int k = 1; k <= std::min(side + 1, 129); ++k) cells += static_cast<double>(k) * k;
  }
  return cells;
}

void SetCommon(benchmark::State& state, const Bench& b, double seconds) {
  state.SetIterationTime(seconds);
  state.counters["image_canvas"] = b.on_image_canvas;
}

void BM_PassIII(benchmark::State& state) {
  for (auto _ : state) {
    TempDir folder;
    Bench b;
    b.counting->record_squares = true;
    const auto start = std::chrono::steady_clock::now();
    const uint16_t squares = PassIII(b.program);
    const double seconds = Seconds(start);
    SetCommon(state, b, seconds);
    double cells = 0, squares_all = 0;
    for (const auto& block : b.counting->blocks) {
      cells += CellsExamined(block);
      squares_all += static_cast<double>(block.squares.size());
    }
    state.counters["pixels_read"] = static_cast<double>(b.counting->PixelReads());
    state.counters["cells_examined"] = cells;
    state.counters["squares"] = squares_all;
    state.counters["last_text_squares"] = squares;
    state.counters["ns_per_cell"] = seconds * 1e9 / (cells + static_cast<double>(b.counting->PixelReads()));
  }
}

void BM_PassIV(benchmark::State& state) {
  for (auto _ : state) {
    TempDir folder;
    Bench b;
    const uint16_t squares = PassIII(b.program);
    b.counting->rectangles = 0;
    b.counting->rectangle_pixels = 0;
    const auto start = std::chrono::steady_clock::now();
    PassIV(b.program, squares);
    const double seconds = Seconds(start);
    SetCommon(state, b, seconds);
    state.counters["squares"] = squares;
    state.counters["rectangles"] = static_cast<double>(b.counting->rectangles);
    state.counters["rect_pixels"] = b.counting->rectangle_pixels;
    state.counters["ns_per_rectangle"] = seconds * 1e9 / static_cast<double>(std::max(1L, b.counting->rectangles));
  }
}

struct CountReads {
  long reads = 0;
  void Caption(ReadPhase, uint16_t) {}
  void Read(uint16_t) { ++reads; }
};

// Pass V over as many images as a full run leaves: 358 stand-ins for Passes I
// and II, then those of Passes III and IV.
void BM_PassV(benchmark::State& state) {
  const bool fps = state.range(0) != 0;
  for (auto _ : state) {
    TempDir folder;
    Bench b;
    for (int i = 0; i < 358; ++i) CAPTURE_IMAGE(b.program);
    PassIV(b.program, PassIII(b.program));
    const uint16_t c = b.program.state.IMAGE_COUNT;
    CountReads count;
    if (fps) {
      FpsOrder(c, count);
    } else {
      ReadOrder(c, count);
    }
    b.program.stats.bytes_read = 0;
    b.program.state.PASS_START = b.time.TimeOfDay();
    const auto start = std::chrono::steady_clock::now();
    fps ? PassVFps(b.program) : PassVRead(b.program);
    const double seconds = Seconds(start);
    SetCommon(state, b, seconds);
    // The store counts what it reads; until it does, whole 540 x 540 files.
    const double bytes = b.program.stats.bytes_read != 0 ? static_cast<double>(b.program.stats.bytes_read)
                                                         : static_cast<double>(count.reads) * (54 + Bitmap::kBytes);
    state.counters["images"] = c;
    state.counters["reads"] = static_cast<double>(count.reads);
    state.counters["bytes_read"] = bytes;
    state.counters["MB_per_s"] = seconds > 0 ? bytes / seconds / 1e6 : 0;
  }
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct PassSeconds {
  std::array<double, 4> wall{}, cpu{};
  std::array<uint16_t, 6> squares{};  // Pass III's count for each text
};

// Passes I to IV in a row on `view`, each pass timed as the run driver times
// it, and also by the processor time it took: on a busy machine that figure
// shows work a window adds where the wall time only shows the other programs.
// The work images go to a temporary folder.
PassSeconds RunPassesItoIV(TestView& view) {
  TempDir folder;
  FakeMainView main;
  SystemTimeSource time;
  Program program;
  program.main = &main;
  program.test = &view;
  program.time = &time;
  program.state.BANNER_TEXT = BannerText();
  program.state.BANNER_POS = 1;
  program.state.IMAGE_COUNT = 0;
  view.Show();

  PassSeconds seconds;
  auto start = std::chrono::steady_clock::now();
  double cpu_start = ThreadCpuSeconds();
  auto step = [&](int pass) {
    seconds.wall[pass] = Seconds(start);
    seconds.cpu[pass] = ThreadCpuSeconds() - cpu_start;
    view.FinishFrame();  // the timing step's display work, outside the pass
    start = std::chrono::steady_clock::now();
    cpu_start = ThreadCpuSeconds();
  };
  PassI(program);
  step(0);
  PassII(program);
  step(1);
  const uint16_t squares = PassIII(program);
  step(2);
  PassIV(program, squares);
  step(3);
  std::copy(std::begin(program.stats.pass3_squares), std::end(program.stats.pass3_squares), seconds.squares.begin());
  view.Hide();
  ERASE_RUN_IMAGES(program);
  return seconds;
}

// ---- The reference: Passes I to IV with Qt's own primitives ---------------------
// The same texts, pixels, rectangles, colours and captures, in the same order,
// done by a bare program on a QImage of the same format: QPainter's drawText
// and fillRect, QImage::pixel and setPixel. No Canvas, no Program. What the
// passes take beyond these figures is the program's own overhead.
namespace reference {

struct Surface {
  QImage image{kClientWidth, kClientHeight, QImage::Format_RGB32};
  QPainter painter;
  QString text;
  QFont font;
  QFontMetrics metrics{QFont()};
  int points = -1;
  std::string family;
  int ascent = 0, height = 0;
  QColor pen, brush, font_color;
  PixelBuffer buf;
  SquareList list;
  Bitmap picture;
  uint16_t images = 0;
  std::string banner = BannerText();
  uint16_t banner_pos = 1;
  Random random;

  Surface() {
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::black);
    painter.begin(&image);
    painter.setBackgroundMode(Qt::OpaqueMode);
  }

  static QColor Color(uint32_t bgr) { return QColor::fromRgb(ImageCanvas::ToRgb(bgr)); }
  const QString& Text(const std::string& cp932) {
    text.resize(static_cast<qsizetype>(cp932.size()));
    text.resize(static_cast<qsizetype>(Cp932ToUtf16(cp932, reinterpret_cast<char16_t*>(text.data()))));
    return text;
  }
  void Font(const std::string& name, int size) {
    if (size == points && name == family) return;
    QFont f(Text(name));
    f.setPixelSize(std::max(1, ImageCanvas::PixelSize(size)));
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    font = f;
    metrics = QFontMetrics(font, &image);
    ascent = metrics.ascent();
    height = metrics.height();
    points = size;
    family = name;
    painter.setFont(font);
  }
  int Width(const std::string& t) { return metrics.horizontalAdvance(Text(t)); }
  // The cell height, measured as the width is: the text laid out in full.
  int Height(const std::string& t) {
    static_cast<void>(metrics.horizontalAdvance(Text(t)));
    return height;
  }
  void Draw(int x, int y, const std::string& t) {
    painter.setPen(font_color);
    painter.setBackground(brush);
    painter.drawText(QPoint(x, y + ascent), Text(t));
  }
  // Border in the pen colour, inside in the brush colour, each pixel once.
  void Rectangle(int x1, int y1, int x2, int y2) {
    if (x2 <= x1 || y2 <= y1) return;
    if (x2 - x1 <= 2 || y2 - y1 <= 2) {
      painter.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), pen);
      return;
    }
    painter.fillRect(QRect(x1, y1, x2 - x1, 1), pen);
    painter.fillRect(QRect(x1, y2 - 1, x2 - x1, 1), pen);
    painter.fillRect(QRect(x1, y1 + 1, 1, y2 - y1 - 2), pen);
    painter.fillRect(QRect(x2 - 1, y1 + 1, 1, y2 - y1 - 2), pen);
    painter.fillRect(QRect(x1 + 1, y1 + 1, x2 - x1 - 2, y2 - y1 - 2), brush);
  }
  bool Inside(int x, int y) const { return x >= 0 && x < kClientWidth && y >= 0 && y < kClientHeight; }
  uint32_t Read(int x, int y) const { return Inside(x, y) ? image.pixel(x, y) : kInvalidColor; }
  void Write(int x, int y, uint32_t rgb) {
    if (Inside(x, y)) image.setPixel(x, y, rgb);
  }
  void Capture() {
    picture.bits.resize(Bitmap::kBytes);
    for (int y = 0; y < Bitmap::kSide; ++y) {
      uint8_t* out = picture.bits.data() + static_cast<size_t>(Bitmap::kSide - 1 - y) * Bitmap::kStride;
      int x = 0;
      if (y < kClientHeight) {
        const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (; x < kClientWidth; ++x, out += 3) {
          out[0] = static_cast<uint8_t>(qBlue(in[x]));
          out[1] = static_cast<uint8_t>(qGreen(in[x]));
          out[2] = static_cast<uint8_t>(qRed(in[x]));
        }
      }
      std::memset(out, 0, static_cast<size_t>(Bitmap::kSide - x) * 3);
    }
    SaveBitmap(IMAGE_NAME(++images), picture);
  }

  void BannerLine(int size, uint8_t selector) {
    static const std::string kFont = ToCp932("ＭＳ Ｐゴシック");
    if (banner.size() < banner_pos) banner_pos = 1;
    std::string line = banner.substr(banner_pos > 0 ? banner_pos - 1 : 0, 255);
    pen = brush = Qt::black;
    font_color = Color(static_cast<uint32_t>(banner_pos) * 3000u + 32768u);
    Font(kFont, size);
    int width = Width(line);
    while (width < kWindowWidth) {
      line += banner;
      const int wider = Width(line);
      if (wider <= width) break;
      width = wider;
    }
    const bool no_space = (selector >= 0x81 && selector <= 0x9F) || selector >= 0xDF;
    if (!no_space) line.insert(line.begin(), ' ');
    Draw(0, kWindowHeight - Height(line) - 30, line);
    banner_pos = static_cast<uint16_t>(banner_pos + 2);
  }

  void PassI() {
    uint16_t step = 0;
    auto one = [&](int size) {
      ++step;
      for (int i = 0; i < 1000 - 6 * size; ++i) BannerLine(size, static_cast<uint8_t>(step));
      Capture();
    };
    for (int size = 3; size <= 150; ++size) one(size);
    for (int size = 149; size >= 18; --size) one(size);
  }

  void PassII() {
    static const std::string kFont = ToCp932("ＭＳ 明朝");
    static const std::string kStar = ToCp932("★");
    for (int size = 3; size <= 80; ++size) {
      Font(kFont, size);
      font_color = Color(1000000);
      pen = brush = Qt::black;
      Draw(0, 0, kStar);
      const int W = static_cast<uint16_t>(Width(kStar));
      const int H = static_cast<uint16_t>(Height(kStar));
      for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y) buf.Set(x, y, Read(x, y));
      for (int cycle = 0; cycle < 10; ++cycle) {
        for (int x = 0; x <= W; ++x)
          for (int y = 0; y <= H; ++y) Write(x, y, buf.Get(H - y, x));
        for (int x = 0; x <= W; ++x)
          for (int y = 0; y <= H; ++y) Write(x, y, buf.Get(W - x, H - y));
        BannerLine(20, 0);
        for (int x = 0; x <= W; ++x)
          for (int y = 0; y <= H; ++y) Write(x, y, buf.Get(y, W - x));
        for (int x = 0; x <= W; ++x)
          for (int y = 0; y <= H; ++y) Write(x, y, buf.Get(x, y));
        BannerLine(20, 0);
      }
      Capture();
    }
  }

  // The status row at the foot, as the passes draw it over black.
  int StatusTop() { return kWindowHeight - Height(banner) - 30; }
  void Put(int left, const char* label, unsigned value, int spaces, std::string& t) {
    t.assign(label);
    AppendDecimal(t, value);
    t.append(static_cast<size_t>(spaces), ' ');
    Draw(left, StatusTop(), t);
  }
  void Status(unsigned x, unsigned y, unsigned size) {
    static std::string t;
    Put(120, "X=", x, 37, t);
    Put(220, "Y=", y, 35, t);
    Put(320, "SIZE=", size, 23, t);
  }
  void StatusBlank() { Draw(0, StatusTop(), std::string(67, ' ')); }

  uint16_t Split(const std::string& text) {
    static const std::string kMincho = ToCp932("ＭＳ 明朝"), kGothic = ToCp932("ＭＳ ゴシック");
    constexpr int kColumns = PixelBuffer::kColumns, kRows = PixelBuffer::kRows;
    Font(kMincho, 199);
    font_color = Color(random.Next(65536) + 1000000u);
    uint16_t width = 0, h = 0;
    std::string rest = text;
    while (!rest.empty()) {
      std::string piece = rest.substr(0, 4);
      Draw(0, h, piece);
      width = static_cast<uint16_t>(Width(piece));
      h = static_cast<uint16_t>(h + Height(piece));
      rest = rest.size() > 4 ? rest.substr(4, 100) : std::string();
    }
    const int block_w = std::min<int>(width, kColumns), block_h = std::min<int>(h, kRows);
    for (int x = 0; x < block_w; ++x)
      for (int y = 0; y < block_h; ++y) buf.At(x, y) = Read(x, y) & 0xFFFFFFu;
    pen = brush = Qt::black;
    font_color = Qt::white;
    Font(kGothic, 18);
    StatusBlank();
    uint16_t count = 0;
    for (;;) {
      int fx = -1, fy = -1;
      for (int y = 0; y < block_h && fx < 0; ++y)
        for (int x = 0; x < block_w; ++x)
          if (buf.At(x, y) != 0) {
            fx = x;
            fy = y;
            break;
          }
      if (fx < 0) break;
      int g = 0;
      while (g < 129) {
        const int last_x = std::min(fx + g, kColumns - 1);
        const int rows = std::min(fy + g, kRows - 1) - fy + 1;
        unsigned unlit = (fx + g >= kColumns || fy + g >= kRows) ? 1u : 0u;
        for (int cx = fx; cx <= last_x; ++cx) {
          const uint32_t* column = &buf.At(cx, fy);
          for (int i = 0; i < rows; ++i) unlit += column[i] == 0;
        }
        if (unlit != 0) break;
        ++g;
      }
      ++count;
      if (count % 50 == 1) Capture();
      list.X[count] = static_cast<uint16_t>(fx);
      list.Y[count] = static_cast<uint16_t>(fy);
      list.SPAN_X[count] = list.SPAN_Y[count] = static_cast<uint16_t>(g - 1);
      for (int cx = fx; cx < fx + g; ++cx)
        for (int cy = fy; cy < fy + g; ++cy) buf.At(cx, cy) = 0;
      Rectangle(fx, fy, fx + g - 1, fy + g - 1);
      Status(static_cast<unsigned>(fx), static_cast<unsigned>(fy), static_cast<unsigned>(g));
    }
    StatusBlank();
    return count;
  }

  std::array<uint16_t, 6> PassIII() {
    static const std::string texts[6] = {ToCp932("★"), ToCp932("な"), ToCp932("Ａｂ"),
                                         ToCp932("Ｙｚ"), ToCp932("鬱蠱◆▲"), ToCp932("●鏖　　")};
    std::array<uint16_t, 6> counts{};
    for (int i = 0; i < 6; ++i) counts[i] = Split(texts[i]);
    return counts;
  }

  void PassIV(uint16_t squares) {
    for (int n = 1; n <= squares; ++n) {
      brush = pen = Qt::black;
      Status(list.X[n], list.Y[n], list.SPAN_X[n] + 1u);
      brush = Color(random.Next(16777216));
      pen = Qt::black;
      const int x = list.X[n], y = list.Y[n], span = list.SPAN_X[n];
      for (int j = span; j <= 128; ++j) Rectangle(x - j, y - j, x + j, y + j);
      if (n % 10 == 6) Capture();
      for (int j = 128; j >= span; --j) Rectangle(x - j, y - j, x + j, y + j);
      brush = pen = Color(0xFF0000);
      for (int k = 1; k <= n; ++k) Rectangle(list.X[k], list.Y[k], list.X[k] + list.SPAN_X[k], list.Y[k] + list.SPAN_Y[k]);
      if (n % 10 == 1) Capture();
    }
  }
};

}  // namespace reference

// What kavro5 has done before its first run: the font database read, the
// text table built.
void AsAtProgramStart() {
  static bool done = false;
  if (done) return;
  PrepareCp932ToUtf16();
  QFontDatabase::families();
  done = true;
}

void BM_Run(benchmark::State& state) {
  const bool window = state.range(0) != 0;
  AsAtProgramStart();
  for (auto _ : state) {
    PassSeconds seconds;
    if (window) {
      TForm2 form;
      seconds = RunPassesItoIV(form);
    } else {
      ImageCanvas canvas;
      BenchView view(canvas);
      seconds = RunPassesItoIV(view);
    }
    state.SetIterationTime(seconds.wall[0] + seconds.wall[1] + seconds.wall[2] + seconds.wall[3]);
    for (int i = 0; i < 4; ++i) {
      state.counters["pass" + std::to_string(i + 1)] = seconds.wall[i];
      state.counters["pass" + std::to_string(i + 1) + "_cpu"] = seconds.cpu[i];
    }
  }
}

// The reference's passes, timed as RunPassesItoIV times the program's.
PassSeconds RunReference() {
  TempDir folder;
  reference::Surface surface;
  PassSeconds seconds;
  auto start = std::chrono::steady_clock::now();
  double cpu_start = ThreadCpuSeconds();
  auto step = [&](int pass) {
    seconds.wall[pass] = Seconds(start);
    seconds.cpu[pass] = ThreadCpuSeconds() - cpu_start;
    start = std::chrono::steady_clock::now();
    cpu_start = ThreadCpuSeconds();
  };
  surface.PassI();
  step(0);
  surface.PassII();
  step(1);
  seconds.squares = surface.PassIII();
  step(2);
  surface.PassIV(seconds.squares[5]);
  step(3);
  return seconds;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Passes I to IV by the program on a bare image canvas and by the reference,
// interleaved (the order alternating from round to round), KAVRO5_BENCH_ROUNDS
// rounds (3 unless set); prints the medians side by side. Fails when the two
// find different square counts.
void BM_Reference(benchmark::State& state) {
  AsAtProgramStart();
  const char* env = std::getenv("KAVRO5_BENCH_ROUNDS");
  const int rounds = env ? std::max(1, std::atoi(env)) : 3;
  for (auto _ : state) {
    std::vector<PassSeconds> program_runs, reference_runs;
    for (int r = 0; r < rounds; ++r) {
      auto program_run = [&] {
        ImageCanvas canvas;
        BenchView view(canvas);
        program_runs.push_back(RunPassesItoIV(view));
      };
      auto reference_run = [&] { reference_runs.push_back(RunReference()); };
      if (r % 2 == 0) {
        program_run();
        reference_run();
      } else {
        reference_run();
        program_run();
      }
      if (program_runs.back().squares != reference_runs.back().squares) {
        state.SkipWithError("the program and the reference found different square counts");
        return;
      }
    }
    static const char* const kNames[4] = {"I text drawing", "II pixels", "III squares", "IV rectangles"};
    std::printf("\nmedians of %d interleaved runs      kavro5 wall/cpu      reference wall/cpu   ratio wall/cpu\n",
                rounds);
    double total = 0;
    for (int i = 0; i < 4; ++i) {
      std::vector<double> pw, pc, rw, rc;
      for (const PassSeconds& p : program_runs) pw.push_back(p.wall[i]), pc.push_back(p.cpu[i]);
      for (const PassSeconds& p : reference_runs) rw.push_back(p.wall[i]), rc.push_back(p.cpu[i]);
      const double a = Median(pw), b = Median(pc), c = Median(rw), d = Median(rc);
      std::printf("Pass %-15s               %8.3f %8.3f    %8.3f %8.3f    %5.2f %5.2f\n", kNames[i], a, b, c, d,
                  a / c, b / d);
      state.counters["pass" + std::to_string(i + 1)] = a;
      state.counters["pass" + std::to_string(i + 1) + "_ref"] = c;
      state.counters["pass" + std::to_string(i + 1) + "_ratio"] = a / c;
      total += a;
    }
    std::printf("squares per text:");
    for (uint16_t n : program_runs.back().squares) std::printf(" %u", n);
    std::printf(" (both)\n");
    state.SetIterationTime(total);
  }
}

BENCHMARK(BM_Run)->ArgNames({"window"})->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Reference)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PassIII)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PassIV)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PassV)->Arg(0)->Arg(1)->ArgName("fps")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace k5

KAVRO5_QT_BENCHMARK_MAIN()
