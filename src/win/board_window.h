// The results-board window (TForm3): the system's WebBrowser control hosted in
// the window, at the board's address. Where the control cannot be created the
// window says so and the board opens in the default browser.
#pragma once

#include <windows.h>
#undef TextOut  // the canvas's TextOut, not the Win32 macro

#include <functional>
#include <memory>
#include <string>

namespace k5 {

// The embedded browser as the window uses it.
class EmbeddedBrowser {
 public:
  virtual ~EmbeddedBrowser() = default;
  virtual void SetBounds(const RECT& bounds) = 0;
  // Starts loading the page and returns; the result code of IWebBrowser2::Navigate.
  virtual HRESULT Navigate(const std::wstring& url) = 0;
};

// Hosts the WebBrowser control in `parent` at `bounds`; nullptr where the
// system cannot give one.
std::unique_ptr<EmbeddedBrowser> CreateWebBrowser(HWND parent, const RECT& bounds);
using BrowserFactory = std::function<std::unique_ptr<EmbeddedBrowser>(HWND parent, const RECT& bounds)>;

// The board's address: KAVRO5_BOARD_URL from the environment, read now, or the
// address the program was built with.
std::string BoardUrl();

class TForm3 {
 public:
  // Tests point the window elsewhere, keep the default browser closed and
  // give it a browser of their own.
  explicit TForm3(std::string board_url = BoardUrl(), bool open_browser = true,
                  BrowserFactory make_browser = CreateWebBrowser);
  ~TForm3();
  TForm3(const TForm3&) = delete;
  TForm3& operator=(const TForm3&) = delete;

  // Centre on the desktop at the present size, show in front, grow to a
  // 628 x 500 browser area and load the board. An address that is not an
  // http(s) URL, or a failed Navigate, raises k5::Error.
  void Button2Click();

  HWND hwnd() const { return hwnd_; }
  // The fallback's note with the address; hidden while the browser is embedded.
  HWND note() const { return note_; }
  bool embedded() const { return browser_ != nullptr; }
  const std::string& board_url() const { return board_url_; }
  int browser_opened() const { return browser_opened_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  void FitToBrowser(int width, int height);

  std::string board_url_;
  bool open_browser_;
  BrowserFactory make_browser_;
  bool tried_browser_ = false;
  std::unique_ptr<EmbeddedBrowser> browser_;
  HWND hwnd_ = nullptr;
  HWND note_ = nullptr;
  HFONT font_ = nullptr;
  int browser_opened_ = 0;
};

}  // namespace k5
