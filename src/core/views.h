// What the Qt-free core sees of the windows: the main window's read-outs and
// the test window. The Qt front end implements these; tests use fakes.
#pragma once

#include <string>

namespace k5 {

class Canvas;

// The main window's controls that handlers read or write.
enum class Control { TIME1, TIME2, TIME3, TIME4, TIME5, TIMEALL, FPS, MHZ, AT, STAT, Button2 };

class MainView {
 public:
  virtual ~MainView() = default;
  virtual std::string Text(Control control) const = 0;  // CP932
  virtual void SetText(Control control, const std::string& text) = 0;
  // Repaints the whole window at once, without the message loop.
  virtual void RepaintNow() = 0;
  virtual void SetTimerEnabled(bool enabled) = 0;
};

class TestView {
 public:
  virtual ~TestView() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // The progress line. It reaches the screen as UpdateScreen says.
  virtual void SetCaption(const std::string& text) = 0;  // CP932
  virtual std::string Caption() const = 0;
  // Outer size, read at every use (540 x 540).
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual Canvas& canvas() = 0;
  // Puts the caption and what the canvas holds on the screen now, in full.
  virtual void RepaintNow() = 0;
  // The drawing so far may reach the screen: at most once per display frame,
  // and not at all where nobody can see the window. A window that shows
  // nothing needs neither this nor FinishFrame.
  virtual void UpdateScreen() {}
  // What UpdateScreen held back reaches the screen now: called between passes.
  virtual void FinishFrame() {}
};

}  // namespace k5
