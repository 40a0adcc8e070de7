// When the test window's screen follows its canvas during a run: at most once
// per display frame, however often the passes change the caption. Copying the
// window to the screen is not the drawing a pass times, and nobody sees more
// than 60 pictures a second. A change that comes too soon is held back and
// shown with the next frame that is due, or at the end of the pass.
#pragma once

namespace k5 {

class FramePacer {
 public:
  static constexpr double kFrameSeconds = 1.0 / 60;

  // Something changed at `now` (seconds on a monotonic clock). True when a
  // frame is due: the caller shows it now, and the change is no longer held.
  bool Changed(double now) {
    held_ = true;
    if (shown_once_ && now - last_shown_ < kFrameSeconds) return false;
    Shown(now);
    return true;
  }

  // A change is waiting for its frame.
  bool Held() const { return held_; }

  // The screen was brought up to date at `now`, paced or not.
  void Shown(double now) {
    last_shown_ = now;
    shown_once_ = true;
    held_ = false;
  }

 private:
  double last_shown_ = 0;
  bool shown_once_ = false;
  bool held_ = false;
};

}  // namespace k5
