// What the window system brings while a run answers its pings: nothing
// reaches the program's windows until the run ends, then everything does, in
// its order; timers do not fire in between.
#include "qt/liveness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace k5 {
namespace {

class Recorder : public QWidget {
 public:
  std::vector<int> seen;

 protected:
  bool event(QEvent* e) override {
    if (e->type() >= QEvent::User) seen.push_back(e->type() - QEvent::User);
    return QWidget::event(e);
  }
};

TEST(LivenessAnswer, HoldsTheProgramsEventsUntilTheRunEnds) {
  Recorder window;
  LivenessAnswer answer(/*enabled=*/true);
  bool fired = false;
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] { fired = true; });
  timer.start();
  for (int n : {1, 2, 3}) QCoreApplication::postEvent(&window, new QEvent(QEvent::Type(QEvent::User + n)));
  answer.Poll(0.0);
  EXPECT_TRUE(window.seen.empty());
  EXPECT_FALSE(fired);
  EXPECT_GE(answer.held(), 3u);  // and whatever Qt had posted for the new window
  // Another event between two answers waits behind the first three.
  QCoreApplication::postEvent(&window, new QEvent(QEvent::Type(QEvent::User + 4)));
  answer.Poll(0.05);  // too soon: nothing is read
  answer.Poll(LivenessAnswer::kInterval + 0.01);
  EXPECT_TRUE(window.seen.empty());
  answer.Release();
  EXPECT_EQ(answer.held(), 0u);
  timer.stop();
  QCoreApplication::processEvents();
  EXPECT_EQ(window.seen, (std::vector<int>{1, 2, 3, 4}));
}

// A window gone before the run ends gets nothing.
TEST(LivenessAnswer, ForgetsWhatWasForAWindowThatIsGone) {
  LivenessAnswer answer(/*enabled=*/true);
  auto* window = new Recorder;
  QCoreApplication::postEvent(window, new QEvent(QEvent::Type(QEvent::User + 1)));
  answer.Poll(0.0);
  EXPECT_GE(answer.held(), 1u);
  delete window;
  answer.Release();
  QCoreApplication::processEvents();  // a delivery to the deleted window would crash here
}

// Offscreen nobody pings: posted events are left to the message loop.
TEST(LivenessAnswer, DoesNothingOffscreen) {
  Recorder window;
  LivenessAnswer answer;
  QCoreApplication::postEvent(&window, new QEvent(QEvent::Type(QEvent::User + 1)));
  answer.Poll(0.0);
  EXPECT_EQ(answer.held(), 0u);
  EXPECT_TRUE(window.seen.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(window.seen, (std::vector<int>{1}));
}

}  // namespace
}  // namespace k5
