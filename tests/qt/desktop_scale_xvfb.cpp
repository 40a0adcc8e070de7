// The desktop program on a real X server at a desktop scale (run under
// xvfb-run with QT_SCALE_FACTOR set and KAVRO5_SCREEN the server's size,
// "2560x1600"): the report's display mode and what the test window shows
// are the screen's own pixels, whatever the scale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <functional>
#include <string>

#include "core/canvas.h"
#include "platform/registry.h"
#include "qt/system_source.h"
#include "qt/test_window.h"
#include "support/wait_until.h"

namespace k5 {
namespace {

std::string ExpectedScreen() {
  QByteArray size = qgetenv("KAVRO5_SCREEN");
  return size.isEmpty() ? std::string() : size.replace('x', ',').toStdString();
}

struct DesktopScale : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    ASSERT_FALSE(ExpectedScreen().empty()) << "KAVRO5_SCREEN names the X server's size";
  }
};

TEST_F(DesktopScale, DisplayModeIsTheScreensOwnPixels) {
  QtSystemSource system;
  RegistryHive hive = system.ReadRegistry();
  Registry r(hive);
  r.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(r.OpenKey("\\CONFIG\\0001\\DISPLAY\\SETTINGS"));
  EXPECT_EQ(r.ReadString("RESOLUTION"), ExpectedScreen())
      << "scale " << QGuiApplication::primaryScreen()->devicePixelRatio();
}

// Read back from the X server: the window's pixels are the canvas's, one for
// one, and there are as many of them at every scale.
TEST_F(DesktopScale, TheTestWindowShowsTheCanvasPixelForPixel) {
  TForm2 form2;
  Canvas& canvas = form2.canvas();
  // A pattern a scaled copy cannot keep: single pixels of changing colours.
  for (int y = 0; y < kClientHeight; ++y)
    for (int x = 0; x < kClientWidth; ++x)
      if ((x + y) % 3 == 0) canvas.SetPixels(x, y, static_cast<uint32_t>((x * 7919 + y * 104729) & 0xFFFFFF));
  form2.Show();
  ASSERT_TRUE(WaitUntil([&] { return form2.windowHandle() && form2.windowHandle()->isExposed(); }, 60000));
  form2.RepaintNow();
  const QImage shown = form2.screen()->grabWindow(form2.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const double ratio = form2.devicePixelRatioF();
  ASSERT_GE(shown.width(), kClientWidth) << "scale " << ratio;
  ASSERT_GE(shown.height(), kClientHeight) << "scale " << ratio;
  EXPECT_LE(shown.width(), kClientWidth + 1) << "scale " << ratio;
  EXPECT_LE(shown.height(), kClientHeight + 1) << "scale " << ratio;
  const QImage drawn = form2.image().convertToFormat(QImage::Format_RGB32);
  int wrong = 0;
  for (int y = 0; y < kClientHeight; ++y)
    for (int x = 0; x < kClientWidth; ++x)
      if ((shown.pixel(x, y) & 0xFFFFFF) != (drawn.pixel(x, y) & 0xFFFFFF)) ++wrong;
  EXPECT_EQ(wrong, 0) << "scale " << ratio;
}

}  // namespace
}  // namespace k5
