#include "qt/system_source.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "qt/window_system.h"

namespace k5 {

std::optional<DisplaySettings> QtSystemSource::Display() {
  // The offscreen and minimal platforms have a made-up screen: no display mode.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return std::nullopt;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return std::nullopt;
  // The monitor's own pixels, whatever the desktop's scale.
  const QSize pixels = ScreenPixels(*screen);
  DisplaySettings mode;
  mode.width = pixels.width();
  mode.height = pixels.height();
  mode.refresh_hz = static_cast<int>(std::lround(screen->refreshRate()));
  mode.bits_per_pixel = screen->depth();
  return mode;
}

}  // namespace k5
