// The results-board window (TForm3).
#pragma once

#include <QWidget>

namespace k5 {

class TForm3 : public QWidget {
  Q_OBJECT

 public:
  TForm3();
  // Button2Click: centre, show in front, size the browser area, load the board.
  void Button2Click();
};

}  // namespace k5
