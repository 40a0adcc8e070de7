// The main window (TForm1): START, the five pass read-outs, the total, the
// images per second, the clock-rate meter, the read-me text and the board button.
#pragma once

#include <windows.h>
#undef TextOut  // the canvas's TextOut, not the Win32 macro

#include <functional>
#include <vector>

#include "core/views.h"

namespace k5 {

struct Program;
class ErrorSink;

class TForm1 : public MainView {
 public:
  // Creating the window runs INIT (inside the error guard).
  TForm1(Program& program, ErrorSink& errors, bool ask_on_close = true);
  ~TForm1() override;

  std::string Text(Control control) const override;
  void SetText(Control control, const std::string& text) override;
  void RepaintNow() override;
  void SetTimerEnabled(bool enabled) override;

  void SetButton2Handler(std::function<void()> handler) { button2_handler_ = std::move(handler); }
  void Show();
  HWND hwnd() const { return hwnd_; }
  HWND control(Control c) const;
  HWND button1() const { return Button1; }
  HWND memo() const { return Memo1; }
  void Button1Click();
  void TimerTick();
  void Close();  // CLOSE: the question, then the window goes

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  HWND Child(const wchar_t* cls, const std::string& text, DWORD style, RECT r, HFONT font, int id = 0);

  Program& program_;
  ErrorSink& errors_;
  bool ask_on_close_;
  std::function<void()> button2_handler_;
  HWND hwnd_ = nullptr;
  HWND Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8, Label9, AT;
  HWND TIME1, TIME2, TIME3, TIME4, TIME5, TIMEALL, FPS, MHZ, STAT;
  HWND Button1, Button2, Memo1;
  std::vector<HFONT> fonts_;
  std::vector<HWND> lime_, aqua_, silver_, orange_;  // text colours by control
  HBRUSH main_brush_ = nullptr, black_brush_ = nullptr;
};

}  // namespace k5
