#include "win/board_window.h"

#include <shellapi.h>

#include "platform/errors.h"
#include "win/app_setup.h"

namespace k5 {
namespace {
constexpr wchar_t kClass[] = L"KAVRO5BoardWindow";
constexpr int kBrowserWidth = 628, kBrowserHeight = 500;

bool IsWebAddress(const std::string& url) {
  for (const char* scheme : {"http://", "https://"})
    if (url.rfind(scheme, 0) == 0 && url.size() > std::char_traits<char>::length(scheme)) return true;
  return false;
}
}  // namespace

TForm3::TForm3(std::string board_url, bool open_browser)
    : board_url_(std::move(board_url)), open_browser_(open_browser) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.hInstance = AppInstance();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
    registered = true;
  }
  hwnd_ = CreateWindowExW(0, kClass, W("インターネット上の計測結果掲示板").c_str(),
                          WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640, 540, nullptr, nullptr,
                          AppInstance(), this);
  font_ = MakeFont(kPGothic, 12);
  browser_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 0, kBrowserWidth,
                             kBrowserHeight, hwnd_, nullptr, AppInstance(), nullptr);
  SendMessageW(browser_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
}

TForm3::~TForm3() {
  if (hwnd_) DestroyWindow(hwnd_);
  if (font_) DeleteObject(font_);
}

LRESULT CALLBACK TForm3::Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_CLOSE) {
    ShowWindow(hwnd, SW_HIDE);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

void TForm3::Button2Click() {
  if (!IsWebAddress(board_url_)) throw Error("掲示板のアドレスが正しくありません: " + board_url_);
  // The window is sized so that its client area is the browser area.
  RECT r{0, 0, kBrowserWidth, kBrowserHeight};
  AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
  const int w = r.right - r.left, h = r.bottom - r.top;
  SetWindowPos(hwnd_, HWND_TOP, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2,
               w, h, SWP_SHOWWINDOW);
  SetWindowTextW(browser_, W("\n\nこのプログラムには埋め込みのブラウザがありません。\n"
                             "計測結果掲示板は既定のブラウザで開きます:\n\n" + board_url_)
                               .c_str());
  SetForegroundWindow(hwnd_);
  if (open_browser_) ShellExecuteW(hwnd_, L"open", W(board_url_).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  ++browser_opened_;
}

}  // namespace k5
