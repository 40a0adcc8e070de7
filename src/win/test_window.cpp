#include "win/test_window.h"

#include "platform/cp932.h"
#include "win/app_setup.h"

namespace k5 {

namespace {
constexpr wchar_t kClass[] = L"KAVRO5TestWindow";

std::chrono::steady_clock::duration DisplayFrame() {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  int hz = EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1
               ? static_cast<int>(mode.dmDisplayFrequency)
               : 60;
  return std::chrono::microseconds(1000000 / hz);
}
}  // namespace

TForm2::TForm2(bool visible) : visible_(visible), frame_(DisplayFrame()) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.hInstance = AppInstance();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
    registered = true;
  }
  // A sizeable captioned window: 540 x 540 outside, 532 x 513 inside as designed.
  hwnd_ = CreateWindowExW(WS_EX_TOPMOST, kClass, L"KAVRO5", WS_OVERLAPPEDWINDOW, 0, 0,
                          kWindowWidth, kWindowHeight, nullptr, nullptr, AppInstance(), this);
}

TForm2::~TForm2() {
  if (hwnd_) DestroyWindow(hwnd_);
}

LRESULT CALLBACK TForm2::Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE)
    SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
  auto* self = reinterpret_cast<TForm2*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_PAINT:
      if (self) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        self->ShowFrame(dc);
        EndPaint(hwnd, &ps);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;  // the picture covers the client area; the rest is painted black with it
    case WM_CLOSE:
      ShowWindow(hwnd, SW_HIDE);  // closing hides it; the program goes on
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

void TForm2::ShowFrame(HDC dc) {
  BitBlt(dc, 0, 0, kClientWidth, kClientHeight, canvas_.dc(), 0, 0, SRCCOPY);
  RECT client;
  GetClientRect(hwnd_, &client);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  if (client.right > kClientWidth) {
    RECT r{kClientWidth, 0, client.right, client.bottom};
    FillRect(dc, &r, black);
  }
  if (client.bottom > kClientHeight) {
    RECT r{0, kClientHeight, kClientWidth, client.bottom};
    FillRect(dc, &r, black);
  }
  last_shown_ = std::chrono::steady_clock::now();
  behind_ = false;
  ++frames_shown_;
}

void TForm2::Show() {
  if (!visible_) return;
  if (!placed_) {
    int x = (GetSystemMetrics(SM_CXSCREEN) - kWindowWidth) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - kWindowHeight) / 2;
    SetWindowPos(hwnd_, HWND_TOPMOST, x, y, kWindowWidth, kWindowHeight, SWP_NOACTIVATE);
    placed_ = true;
  }
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
}

void TForm2::Hide() {
  if (behind_ && IsWindowVisible(hwnd_)) {
    HDC dc = GetDC(hwnd_);
    ShowFrame(dc);
    ReleaseDC(hwnd_, dc);
  }
  ShowWindow(hwnd_, SW_HIDE);
}

void TForm2::SetCaption(const std::string& text) {
  caption_ = text;
  SetWindowTextW(hwnd_, W(ToUtf8(text)).c_str());
  RepaintNow();
}

void TForm2::RepaintNow() {
  if (!IsWindowVisible(hwnd_)) return;
  // A pass changes the canvas far more often than a screen can show it.
  auto now = std::chrono::steady_clock::now();
  if (now - last_shown_ < frame_) {
    behind_ = true;
    return;
  }
  HDC dc = GetDC(hwnd_);
  ShowFrame(dc);
  ReleaseDC(hwnd_, dc);
  GdiFlush();
}

}  // namespace k5
