#include "qt/test_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <chrono>
#include <cmath>

#include "core/canvas.h"
#include "platform/cp932.h"
#include "qt/canvas.h"
#include "qt/window_system.h"

namespace k5 {

TForm2::TForm2(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint),
      canvas_(std::make_unique<ImageCanvas>()) {
  setWindowTitle("KAVRO5");
  caption_ = "KAVRO5";
  // The client area: 540 x 540 outside less the 4-pixel frame and 19-pixel caption,
  // in the screen's own pixels (set again at each showing, for the screen's scale).
  // A sizeable window as designed; what lies beyond the client area stays black.
  resize(ClientSize(devicePixelRatioF()));
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Left on the screen by a failed run, it must not keep the program alive once
  // the main window is closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setAutoFillBackground(false);
  shows_frames_ = QGuiApplication::platformName() != "offscreen";
  clock_ = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
}

TForm2::~TForm2() = default;


const QImage& TForm2::image() const { return canvas_->image(); }

QSize TForm2::ClientSize(double ratio) {
  // Whole logical pixels that hold the canvas's pixels; a fractional scale
  // leaves at most one device pixel over, drawn black.
  return QSize(static_cast<int>(std::ceil(kClientWidth / ratio - 1e-9)),
               static_cast<int>(std::ceil(kClientHeight / ratio - 1e-9)));
}

void TForm2::Show() {
  // Every picture reaches the screen pixel for pixel, whatever the desktop's
  // scale: a run copies the same pixels to the screen on every desktop.
  const double ratio = devicePixelRatioF();
  if (size() != ClientSize(ratio)) resize(ClientSize(ratio));
  if (!placed_) {
    // Centred on the screen at its first showing, by its outer size.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->geometry();
      const int outer_w = static_cast<int>(std::lround(kWindowWidth / ratio));
      const int outer_h = static_cast<int>(std::lround(kWindowHeight / ratio));
      move(area.x() + (area.width() - outer_w) / 2, area.y() + (area.height() - outer_h) / 2);
    }
    placed_ = true;
  }
  show();
  if (parentWidget()) MarkTransientFor(*this, *parentWidget());
  // Offscreen there is no stacking order to change (and Qt says so on every call).
  if (QGuiApplication::platformName() != "offscreen") raise();
  WaitUntilExposed();
  RepaintNow();
}

void TForm2::WaitUntilExposed() {
  // A run draws without the message loop, but a window system such as X11
  // shows nothing of a window whose exposure has not been taken in. Only
  // window-system events are let through here: no input, no timers.
  QElapsedTimer waited;
  waited.start();
  while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers, 20);
  }
}

void TForm2::Hide() {
  hide();
  // What the window system brought during the run waits for the message loop.
  liveness_.Release();
}

void TForm2::SetCaption(const std::string& text) {
  caption_ = text;
  caption_shown_ = false;
  UpdateScreen();
}

void TForm2::ShowCaption() {
  if (caption_shown_) return;
  setWindowTitle(QString::fromStdString(ToUtf8(caption_)));
  caption_shown_ = true;
}

void TForm2::ShowFrame() {
  ShowCaption();
  if (shows_frames_ && isVisible()) repaint();
}

void TForm2::UpdateScreen() {
  const double now = clock_();
  if (pacer_.Changed(now)) ShowFrame();
  liveness_.Poll(now);
}

void TForm2::FinishFrame() {
  const double now = clock_();
  liveness_.Poll(now);
  if (!pacer_.Held()) return;
  pacer_.Shown(now);
  ShowFrame();
}

void TForm2::RepaintNow() {
  const double now = clock_();
  pacer_.Shown(now);
  ShowCaption();
  if (isVisible()) repaint();
  liveness_.Poll(now);
}

void TForm2::paintEvent(QPaintEvent*) {
  // The canvas's painter is closed first: the image is never read while a
  // painter is open on it.
  canvas_->Suspend();
  QPainter painter(this);
  // In device pixels: the image is copied as it is, never scaled.
  const qreal ratio = devicePixelRatioF();
  painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
  painter.drawImage(0, 0, canvas_->image());
  const QRect device(0, 0, static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
  const QRect drawn(0, 0, kClientWidth, kClientHeight);
  if (!drawn.contains(device)) {
    painter.setClipRegion(QRegion(device).subtracted(drawn));
    painter.fillRect(device, Qt::black);
  }
}

}  // namespace k5
