#include "qt/liveness.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <typeinfo>

namespace k5 {

LivenessAnswer::LivenessAnswer() {
  // Offscreen nobody asks.
  const QString platform = QGuiApplication::platformName();
  enabled_ = platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

LivenessAnswer::LivenessAnswer(bool enabled) : enabled_(enabled) {}

LivenessAnswer::~LivenessAnswer() { Release(); }

void LivenessAnswer::Poll(double now) {
  if (!enabled_ || answering_) return;
  if (last_ >= 0 && now - last_ < kInterval) return;
  last_ = now;
  Answer();
}

bool LivenessAnswer::IsDisplayConnection(const QObject* receiver) {
  // Qt's own clients of the display server (the Wayland connection and the
  // notifier of its socket); the X11 connection reads on a thread of its own.
  for (const QObject* o = receiver; o; o = o->parent()) {
    const char* name = o->metaObject()->className();
    if (qstrncmp(name, "QtWaylandClient::", 17) == 0 || qstrncmp(name, "QXcb", 4) == 0) return true;
  }
  return false;
}

void LivenessAnswer::Answer() {
  answering_ = true;
  QCoreApplication::instance()->installEventFilter(this);
  // Input stays queued (Qt keeps it apart), and no timer runs.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
  QCoreApplication::instance()->removeEventFilter(this);
  answering_ = false;
}

bool LivenessAnswer::eventFilter(QObject* receiver, QEvent* event) {
  if (!answering_ || IsDisplayConnection(receiver)) return false;
  if (event->type() == QEvent::Timer) return true;  // a timer fires again by itself
  std::unique_ptr<QEvent> copy(event->clone());
  // An event whose class cannot copy itself is not held: it could not be
  // delivered as what it is.
  if (typeid(*copy) != typeid(*event)) return false;
  held_.push_back({receiver, std::move(copy)});
  return true;
}

void LivenessAnswer::Release() {
  for (Held& h : held_)
    if (h.receiver) QCoreApplication::postEvent(h.receiver, h.event.release());
  held_.clear();
}

}  // namespace k5
