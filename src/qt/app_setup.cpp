#include "qt/app_setup.h"

#include <QApplication>
#include <QFont>
#include <clocale>

namespace k5 {

void SetUpApplication(QApplication& app) {
  // No display name: Qt would append it to every title the window system gets.
  app.setApplicationName("KAVRO5");
  app.setDesktopFileName("kavro5");
  app.setApplicationVersion(KAVRO5_VERSION);
  // Qt takes the C library's locale from the environment; numbers stay with ".".
  std::setlocale(LC_NUMERIC, "C");
  // fontconfig alone maps these names to DejaVu; the IPA fonts are made to
  // stand in for them metric for metric.
  QFont::insertSubstitution(QString::fromUtf8(kPGothic), "IPAPGothic");
  QFont::insertSubstitution(QString::fromUtf8(kGothic), "IPAGothic");
  QFont::insertSubstitution(QString::fromUtf8(kMincho), "IPAMincho");
}

}  // namespace k5
