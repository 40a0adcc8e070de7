#include "win/test_window.h"

#include <chrono>

#include "platform/cp932.h"
#include "win/app_setup.h"

namespace k5 {

namespace {
constexpr wchar_t kClass[] = L"KAVRO5TestWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = WS_EX_TOPMOST;

// The outer size that gives the designed client area under this system's
// frame and caption: 540 x 540 with the classic 4-pixel frame and 19-pixel
// caption, larger under thicker ones, so that nothing drawn is cut off.
SIZE OuterSize() {
  RECT r{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&r, kStyle, FALSE, kExStyle);
  return {r.right - r.left, r.bottom - r.top};
}

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

TForm2::TForm2(bool visible) : visible_(visible), clock_(SteadySeconds) {
  RegisterWindowClass(kClass, Proc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  const SIZE outer = OuterSize();
  hwnd_ = CreateWindowExW(kExStyle, kClass, L"KAVRO5", kStyle, 0, 0, outer.cx, outer.cy, nullptr, nullptr,
                          AppInstance(), this);
}

TForm2::~TForm2() {
  if (stand_in_dc_) {
    SelectObject(stand_in_dc_, stand_in_old_);
    DeleteObject(stand_in_);
    DeleteDC(stand_in_dc_);
  }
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
        self->CopyCanvas(dc);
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

void TForm2::CopyCanvas(HDC dc) {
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
  ++frames_shown_;
}

void TForm2::ShowCaption() {
  if (caption_shown_) return;
  SetWindowTextW(hwnd_, W(ToUtf8(caption_)).c_str());
  caption_shown_ = true;
}

void TForm2::ShowFrame() {
  ShowCaption();
  if (!IsWindowVisible(hwnd_)) return;
  HDC dc = GetDC(hwnd_);
  CopyCanvas(dc);
  ReleaseDC(hwnd_, dc);
  // The copy reaches the screen now, not with GDI's next batch.
  GdiFlush();
}

void TForm2::Show() {
  shown_ = true;
  if (!visible_) {
    if (!stand_in_dc_) {
      RECT client;
      GetClientRect(hwnd_, &client);
      HDC screen = GetDC(nullptr);
      stand_in_dc_ = CreateCompatibleDC(screen);
      stand_in_ = CreateCompatibleBitmap(screen, client.right, client.bottom);
      ReleaseDC(nullptr, screen);
      stand_in_old_ = static_cast<HBITMAP>(SelectObject(stand_in_dc_, stand_in_));
    }
    RepaintNow();
    return;
  }
  if (!placed_) {
    const SIZE outer = OuterSize();
    int x = (GetSystemMetrics(SM_CXSCREEN) - outer.cx) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - outer.cy) / 2;
    SetWindowPos(hwnd_, HWND_TOPMOST, x, y, outer.cx, outer.cy, SWP_NOACTIVATE);
    placed_ = true;
  }
  ShowWindow(hwnd_, SW_SHOW);
  RepaintNow();
}

void TForm2::Hide() {
  shown_ = false;
  // The caption keeps the last progress text while the window is hidden.
  ShowCaption();
  ShowWindow(hwnd_, SW_HIDE);
}

void TForm2::SetCaption(const std::string& text) {
  caption_ = text;
  caption_shown_ = false;
  UpdateScreen();
}

void TForm2::UpdateScreen() {
  if (pacer_.Changed(clock_())) ShowFrame();
}

void TForm2::FinishFrame() {
  if (!pacer_.Held()) return;
  pacer_.Shown(clock_());
  ShowFrame();
}

void TForm2::RepaintNow() {
  pacer_.Shown(clock_());
  if (visible_) return ShowFrame();
  // Headless: each picture is copied as it would be to the screen; the paced
  // frames in between are left out, as where nobody can see the window.
  ShowCaption();
  if (!shown_) return;
  CopyCanvas(stand_in_dc_);
  GdiFlush();
}

}  // namespace k5
