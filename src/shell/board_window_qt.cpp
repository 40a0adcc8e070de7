/*
 * Builds a parentless Qt window that stays hidden until asked to the front.
 */
#include "shell/board_window_qt.h"

namespace k5 {

TForm3::TForm3() : QWidget(nullptr) {
  setWindowTitle(QString::fromUtf8("KAVRO結果掲示板"));
  setGeometry(400, 405, 300, 150);
}

void TForm3::Button2Click() {
  show();
  raise();
  activateWindow();
}

}  // namespace k5
