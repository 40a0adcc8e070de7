#include "core/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace k5 {
namespace {

TEST(FramePacer, AtMostOneFramePerSixtiethOfASecond) {
  // A change at each time; whether its frame is shown at once, and whether a
  // change is then still held back for the next frame or the end of the pass.
  struct Step {
    double at;
    bool shown, held;
  };
  const double f = FramePacer::kFrameSeconds;
  const std::vector<Step> steps = {
      {100.0, true, false},             // the first change is shown at once
      {100.0, false, true},             // the same moment again: held
      {100.0 + f / 2, false, true},     // still within the frame
      {100.0 + 1.01 * f, true, false},  // a frame after the last shown
      {100.0 + 1.5 * f, false, true},   // counted from the frame shown, not the changes held
      {100.0 + 10 * f, true, false},    // after a pause, at once again
  };
  FramePacer pacer;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    EXPECT_EQ(pacer.Changed(s.at), s.shown);
    EXPECT_EQ(pacer.Held(), s.held);
  }
}

TEST(FramePacer, AFullRepaintOrTheEndOfAPassRestartsTheFrame) {
  FramePacer pacer;
  EXPECT_FALSE(pacer.Held());
  pacer.Shown(5.0);  // e.g. the window shown in full at the start of a run
  EXPECT_FALSE(pacer.Changed(5.001));
  EXPECT_TRUE(pacer.Held());
  pacer.Shown(5.002);  // the held change shown at the pass's end
  EXPECT_FALSE(pacer.Held());
  EXPECT_FALSE(pacer.Changed(5.002 + FramePacer::kFrameSeconds / 2));
  EXPECT_TRUE(pacer.Changed(5.002 + 1.01 * FramePacer::kFrameSeconds));
}

}  // namespace
}  // namespace k5
