#include "qt/system_source.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace k5 {

std::optional<DisplaySettings> QtSystemSource::Display() {
  // The offscreen and minimal platforms have a made-up screen: no display mode.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return std::nullopt;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return std::nullopt;
  // Device pixels, as the mode is set on the monitor.
  const qreal ratio = screen->devicePixelRatio();
  DisplaySettings mode;
  mode.width = static_cast<int>(std::lround(screen->size().width() * ratio));
  mode.height = static_cast<int>(std::lround(screen->size().height() * ratio));
  mode.refresh_hz = static_cast<int>(std::lround(screen->refreshRate()));
  mode.bits_per_pixel = screen->depth();
  return mode;
}

}  // namespace k5
