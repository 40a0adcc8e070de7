// The main window (TForm1): START, the five pass read-outs, the total, the
// images per second, the clock-rate meter, the read-me text and the board button.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "core/views.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QFrame;

namespace k5 {

struct Program;
class ErrorSink;

class TForm1 : public QWidget, public MainView {
  Q_OBJECT

 public:
  // Creating the window runs INIT (inside the error guard).
  TForm1(Program& program, ErrorSink& errors, bool ask_on_close = true);

  // MainView
  std::string Text(Control control) const override;
  void SetText(Control control, const std::string& text) override;
  void RepaintNow() override;
  void SetTimerEnabled(bool enabled) override;

  // Button2's handler lives with the board window.
  void SetButton2Handler(std::function<void()> handler) { button2_handler_ = std::move(handler); }

  QPushButton* button1() const { return Button1; }
  QPushButton* button2() const { return Button2; }
  QTimer* timer() const { return TIMER; }
  QPlainTextEdit* memo() const { return Memo1; }
  // The control of that name in the designed table.
  QWidget* Named(const std::string& name) const { return controls_.at(name); }

  // The read-me text, line by line (UTF-8).
  static QStringList ReadMeLines();

 protected:
  void closeEvent(QCloseEvent* event) override;  // CLOSE

 private:
  void Button1Click();
  void TimerTick();

  Program& program_;
  ErrorSink& errors_;
  bool ask_on_close_;
  std::function<void()> button2_handler_;

  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *AT;
  QLineEdit *TIME1, *TIME2, *TIME3, *TIME4, *TIME5, *TIMEALL, *FPS, *MHZ, *STAT;
  QPushButton *Button1, *Button2;
  QFrame *Panel1, *Panel2;
  QPlainTextEdit* Memo1;
  QTimer* TIMER;
  std::map<std::string, QWidget*> controls_;  // by their designed names
};

}  // namespace k5
