// What the program asks of the window system itself, past Qt.
//
// The screen's own pixels, as its mode is set on the monitor. Qt gives a
// screen's size in logical pixels and a device pixel ratio whose product is
// off by one or more at fractional scales (2560 at 1.5 is 1707 logical, and
// 1707 x 1.5 is 2560.5), and a Wayland compositor may scale by a factor Qt is
// not told; so the size is asked of the window system itself.
#pragma once

#include <QSize>
#include <string>
#include <vector>

class QScreen;
class QWidget;

namespace k5 {

// One monitor as the window system describes it.
struct OutputPixels {
  std::string name;  // the window system's name, as QScreen::name() gives it
  int width = 0, height = 0;
  bool primary = false;
};

// The monitors of the display the program runs on (X11: RandR's monitors, or
// the root window; Wayland: the current mode of each output); empty where
// the window system cannot be asked.
std::vector<OutputPixels> WindowSystemOutputs();

// The pixels of the screen Qt names `name`, of `logical` size at `ratio`:
// the output of that name; else the one whose size the logical size scales
// to, within the rounding; else the primary one; else the logical size
// scaled and rounded.
QSize ChooseScreenPixels(const std::vector<OutputPixels>& outputs, const std::string& name, QSize logical,
                         double ratio);

// The screen's pixels, asked of the window system.
QSize ScreenPixels(const QScreen& screen);

// X11: marks a shown window as `owner`'s transient (WM_TRANSIENT_FOR), which
// Qt gives dialogs only; elsewhere the owner given to the widget says it.
void MarkTransientFor(QWidget& window, const QWidget& owner);

}  // namespace k5
