// Waiting on a real window system or browser engine: events are handled until
// `done` holds or the time is up. Generous by default, as a busy machine can take
// long to show a window or load a page.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace k5 {

inline bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 90000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace k5
