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

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "../tests/support/fakes.h"
#include "core/program.h"
#include "passes/image_store.h"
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
// starts a new text block of the square decomposition.
class CountingCanvas : public Canvas {
 public:
  struct Block {
    long reads = 0;
    int width = 0, height = 0;
    std::vector<std::array<int, 3>> squares;  // x, y, side
  };
  explicit CountingCanvas(Canvas& inner) : inner_(inner) {}

  std::vector<Block> blocks;
  long pixel_reads = 0, rectangles = 0, texts = 0;
  double rectangle_pixels = 0;  // the area the rectangles cover, clipped to the client area

  void SetFontName(const std::string& n) override { inner_.SetFontName(n); }
  void SetFontSize(int points) override {
    if (points == 199) blocks.emplace_back();
    inner_.SetFontSize(points);
  }
  void SetFontColor(uint32_t c) override { inner_.SetFontColor(c); }
  void SetPenColor(uint32_t c) override { inner_.SetPenColor(c); }
  void SetBrushColor(uint32_t c) override { inner_.SetBrushColor(c); }
  void TextOut(int x, int y, const std::string& t) override {
    ++texts;
    inner_.TextOut(x, y, t);
  }
  int TextWidth(const std::string& t) override { return inner_.TextWidth(t); }
  int TextHeight(const std::string& t) override { return inner_.TextHeight(t); }
  uint32_t Pixels(int x, int y) override {
    ++pixel_reads;
    if (!blocks.empty()) {
      Block& b = blocks.back();
      ++b.reads;
      b.width = std::max(b.width, x + 1);
      b.height = std::max(b.height, y + 1);
    }
    return inner_.Pixels(x, y);
  }
  void SetPixels(int x, int y, uint32_t c) override { inner_.SetPixels(x, y, c); }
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

 private:
  Canvas& inner_;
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
    state.counters["pixels_read"] = static_cast<double>(b.counting->pixel_reads);
    state.counters["cells_examined"] = cells;
    state.counters["squares"] = squares_all;
    state.counters["last_text_squares"] = squares;
    state.counters["ns_per_cell"] = seconds * 1e9 / (cells + static_cast<double>(b.counting->pixel_reads));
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
  view.Hide();
  ERASE_RUN_IMAGES(program);
  return seconds;
}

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

BENCHMARK(BM_Run)->ArgNames({"window"})->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PassIII)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PassIV)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PassV)->Arg(0)->Arg(1)->ArgName("fps")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace k5

KAVRO5_QT_BENCHMARK_MAIN()
