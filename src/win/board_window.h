// The results-board window (TForm3). This build embeds no browser: its
// 628 x 500 browser area says so and shows the board's address, and the
// board opens in the default browser.
#pragma once

#include <windows.h>
#undef TextOut  // the canvas's TextOut, not the Win32 macro

#include <string>

namespace k5 {

class TForm3 {
 public:
  // `board_url` is BOARD_URL, fixed at build time; tests point the window elsewhere.
  explicit TForm3(std::string board_url = KAVRO5_BOARD_URL, bool open_browser = true);
  ~TForm3();

  // Centre on the desktop, show in front, size the browser area to 628 x 500
  // and open the board. An address that is not an http(s) URL raises k5::Error.
  void Button2Click();

  HWND hwnd() const { return hwnd_; }
  HWND browser() const { return browser_; }
  const std::string& board_url() const { return board_url_; }
  int browser_opened() const { return browser_opened_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

  std::string board_url_;
  bool open_browser_;
  HWND hwnd_ = nullptr;
  HWND browser_ = nullptr;
  HFONT font_ = nullptr;
  int browser_opened_ = 0;
};

}  // namespace k5
