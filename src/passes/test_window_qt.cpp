/*
 * Keeps the test picture in an off-screen image that the canvas draws into; painting the window
 * just copies that image.
 */
#include "passes/test_window_qt.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "platform/canvas.h"
#include "platform/cp932.h"
#include "platform/image_canvas_qt.h"

namespace k5 {

TForm2::TForm2()
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint),
      image_(kClientWidth, kClientHeight, QImage::Format_RGB32) {
  image_.fill(Qt::black);
  canvas_ = std::make_unique<ImageCanvas>(image_);
  setWindowTitle("KAVRO5");
  caption_ = "KAVRO5";
  setFixedSize(kClientWidth, kClientHeight);
  // Qt then skips erasing the background, which is enough because the image covers the whole
  // fixed-size client area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
}

TForm2::~TForm2() = default;

void TForm2::Show() {
  if (!placed_) {
    // Centred on the screen at its first showing, by its outer size.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect area = screen->geometry();
      // A 1920 x 1080 screen at the origin gives (690, 270).
      move(area.x() + (area.width() - 540) / 2, area.y() + (area.height() - 540) / 2);
    }
    placed_ = true;
  }
  show();
  raise();
  RepaintNow();
}

void TForm2::Hide() { hide(); }

void TForm2::SetCaption(const std::string& text) {
  caption_ = text;
  setWindowTitle(QString::fromStdString(ToUtf8(text)));
  RepaintNow();
}

void TForm2::RepaintNow() {
  // repaint() paints before it returns, whereas update() would wait for the event loop.
  if (isVisible()) repaint();
}

void TForm2::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
}

}  // namespace k5
