// The test window and the two passes on the real canvas.
#include "qt/test_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "core/program.h"
#include "passes/image_store.h"
#include "passes/passes.h"
#include "passes/run_driver.h"
#include "platform/cp932.h"
#include "support/temp_dir.h"

namespace k5 {
namespace {

TEST(TestWindow, SettingsAndWhatItShows) {
  TForm2 form;
  EXPECT_EQ(form.windowTitle(), "KAVRO5");
  EXPECT_EQ(form.Caption(), "KAVRO5");
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.size(), QSize(kClientWidth, kClientHeight));
  EXPECT_EQ(form.Width(), 540);
  EXPECT_EQ(form.Height(), 540);
  EXPECT_EQ(form.image().pixel(0, 0), qRgb(0, 0, 0));

  form.Show();
  QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QPoint centred(screen.x() + (screen.width() - 540) / 2, screen.y() + (screen.height() - 540) / 2);
  EXPECT_EQ(form.pos(), centred);
  form.SetCaption(ToCp932("KAVRO5 - Pass Ⅰ : 文字描画 (1/280)"));
  form.FinishFrame();  // the title may wait for the next display frame
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("KAVRO5 - Pass Ⅰ : 文字描画 (1/280)"));

  // Drawing goes on after the window was painted from the canvas, and the
  // window shows what the canvas holds.
  Canvas& canvas = form.canvas();
  canvas.SetFontColor(0xFFFFFF);
  canvas.TextOut(0, 0, "before");
  form.RepaintNow();
  canvas.TextOut(0, 100, "after");
  EXPECT_NE(form.image().pixel(QPoint(2, 105)) | form.image().pixel(QPoint(3, 110)), 0u);
  EXPECT_EQ(form.grab().toImage().convertToFormat(QImage::Format_RGB32), form.image());

  // Centred at the first showing only.
  form.Hide();
  form.move(10, 10);
  form.Show();
  EXPECT_EQ(form.pos(), QPoint(10, 10));
}

// Counts the paint events of a widget: each is a copy of the canvas to the window.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST(TestWindow, ScreenFollowsTheCanvasAtMostOncePerDisplayFrame) {
  // On a desktop the caption and the canvas reach the screen at most once a
  // frame; offscreen only the caption does. A full repaint happens either way.
  for (bool shows_frames : {true, false}) {
    SCOPED_TRACE(shows_frames ? "desktop" : "offscreen");
    TForm2 form;
    double now = 10.0;
    form.SetClock([&now] { return now; });
    form.SetShowsFrames(shows_frames);
    form.Show();  // shown in full at 10.000
    PaintCounter counter;
    form.installEventFilter(&counter);
    const int frame = shows_frames ? 1 : 0;

    struct Step {
      double at;
      const char* caption;  // nullptr: drawing only (UpdateScreen)
      const char* title;    // what the window's title then shows
      int paints;           // paced copies so far, on a desktop
    } steps[] = {
        {10.001, "A", "KAVRO5", 0},  // within the frame of the full repaint: held
        {10.010, "B", "KAVRO5", 0},
        {10.020, "C", "C", 1},       // a frame on: the newest caption and the canvas
        {10.021, nullptr, "C", 1},   // drawing within that frame: held
        {10.030, "D", "C", 1},
        {10.040, nullptr, "D", 2},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.at);
      now = step.at;
      if (step.caption) {
        form.SetCaption(step.caption);
        EXPECT_EQ(form.Caption(), step.caption);
      } else {
        form.UpdateScreen();
      }
      EXPECT_EQ(form.windowTitle(), step.title);
      EXPECT_EQ(counter.paints, step.paints * frame);
    }

    // The end of a pass shows what was held back, once.
    now = 10.041;
    form.SetCaption("E");
    form.FinishFrame();
    form.FinishFrame();
    EXPECT_EQ(form.windowTitle(), "E");
    EXPECT_EQ(counter.paints, 3 * frame);
    form.RepaintNow();
    EXPECT_EQ(counter.paints, 3 * frame + 1);
    form.removeEventFilter(&counter);
  }
}

// Passes I and II as a run makes them, on the real canvas; prints their seconds.
TEST(PassesOnRealCanvas, CountsAndWorkImagesShownBack) {
  test::TempDir folder;
  Program program;
  TForm2 form;
  program.test = &form;
  program.state.BANNER_TEXT = BannerText();
  program.state.BANNER_POS = 1;
  program.state.IMAGE_COUNT = 0;
  form.Show();

  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  PassI(program);
  auto t1 = Clock::now();
  EXPECT_EQ(program.state.IMAGE_COUNT, 280);
  EXPECT_EQ(program.state.BANNER_POS, 49);
  // The last line (size 18, from byte 47) lies 30 pixels above the outer height.
  const uint32_t last_color = 47 * 3000 + 32768;
  bool found = false;
  for (int x = 0; x < kClientWidth && !found; ++x)
    for (int y = 540 - 60; y < 540 - 30 && !found; ++y) found = form.canvas().Pixels(x, y) == last_color;
  EXPECT_TRUE(found);

  PassII(program);
  auto t2 = Clock::now();
  EXPECT_EQ(program.state.IMAGE_COUNT, 358);
  EXPECT_EQ(program.state.BANNER_POS, 49);
  std::printf("Pass I %.2f s, Pass II %.2f s on the real canvas\n",
              std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count());

  const QImage last = form.image().copy();
  SHOW_IMAGE(program, 280);
  EXPECT_NE(form.image(), last);
  SHOW_IMAGE(program, 358);
  EXPECT_EQ(form.image(), last);

  ERASE_RUN_IMAGES(program);
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) ADD_FAILURE() << entry.path();
}

}  // namespace
}  // namespace k5
