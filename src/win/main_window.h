// The main window (TForm1): START, the five pass read-outs, the total, the
// images per second, the clock-rate meter, the read-me text and the board button.
#pragma once

#include <windows.h>
#undef TextOut  // the canvas's TextOut, not the Win32 macro

#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "core/main_form.h"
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
  // Makes `window` one of this window's own: no task-bar button, always in front of it.
  void Own(HWND window);
  void Show();  // with the program's task-bar button
  HWND hwnd() const { return hwnd_; }
  HWND control(Control c) const;
  // The control of that name in the designed table; nullptr for a panel.
  HWND Named(std::string_view name) const;
  HWND button1() const { return Named("Button1"); }
  HWND memo() const { return Named("Memo1"); }
  void Button1Click();
  void TimerTick();
  void Close();  // CLOSE: the question, then the window goes

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  void LayOut();
  HFONT Font(const FontDesign& design);
  HBRUSH Brush(Rgb colour);

  Program& program_;
  ErrorSink& errors_;
  bool ask_on_close_;
  std::function<void()> button2_handler_;
  HWND hwnd_ = nullptr;
  std::vector<std::pair<const ControlDesign*, HWND>> controls_;
  std::map<HWND, const ControlDesign*> design_of_;
  std::vector<HFONT> fonts_;
  std::vector<std::pair<Rgb, HBRUSH>> brushes_;
};

}  // namespace k5
