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
