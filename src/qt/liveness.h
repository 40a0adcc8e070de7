// The window system's liveness check answered while a run holds the message
// loop. A desktop pings a window (X11 _NET_WM_PING, Wayland's xdg_wm_base
// ping) and offers to kill a program that does not answer within seconds; a
// run must not look hung, yet nothing else may happen during a pass: no
// input, timer or paint reaches a window.
//
// Now and then (at the passes' progress points) Qt's connection to the
// display is let read and answer what the window system asked: Qt answers a
// ping where it reads it. Every event that reading would bring to the
// program's own objects is held, and posted again when the run ends, in its
// order; input stays queued where Qt keeps it, and timers do not run.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QEvent;

namespace k5 {

class LivenessAnswer : public QObject {
  Q_OBJECT

 public:
  LivenessAnswer();
  // Whether to answer at all, whatever the platform (for tests).
  explicit LivenessAnswer(bool enabled);
  ~LivenessAnswer() override;

  // Lets the window system's questions be answered, at most every interval
  // (seconds on the caller's monotonic clock `now`).
  void Poll(double now);
  // Posts what was held, for the message loop to deliver when it runs again.
  void Release();

  // How many events are waiting (for tests).
  size_t held() const { return held_.size(); }

  static constexpr double kInterval = 0.1;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  void Answer();
  static bool IsDisplayConnection(const QObject* receiver);

  struct Held {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
  };
  std::vector<Held> held_;
  bool answering_ = false;
  bool enabled_;
  double last_ = -1;
};

}  // namespace k5
