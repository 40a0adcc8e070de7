/*
 * Holds the process-wide Win32 pieces: the instance handle, window classes, fonts and a zero-size
 * window that stands on the task bar for the main one. SetUpApplication stores the instance that
 * later class and window creation use. TaskBarWindow makes its window on first use and keeps it,
 * and that window passes close requests and focus to the target set by SetTaskBarTarget. The
 * shared state is plain globals without locking.
 */
#include "win/app_setup.h"

#include <commctrl.h>

#include "platform/win/wide.h"

namespace k5 {
namespace {
HINSTANCE g_instance = nullptr;
HWND g_task_bar = nullptr;
HWND g_target = nullptr;
constexpr wchar_t kTaskBarClass[] = L"KAVRO5Application";
constexpr UINT kFocusTarget = WM_APP;

bool TargetTakesFocus() { return g_target && IsWindowVisible(g_target) && IsWindowEnabled(g_target); }

LRESULT CALLBACK TaskBarProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of this wparam itself, so they are masked off before
      // comparing.
      if ((wparam & 0xFFF0) == SC_CLOSE) {  // "Close window" on the task bar closes the program
        if (g_target) PostMessageW(g_target, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    case WM_SIZE:
      // Minimised from the task bar: the program's windows go, and come back with it.
      if (wparam == SIZE_MINIMIZED) ShowOwnedPopups(hwnd, FALSE);
      if (wparam == SIZE_RESTORED) ShowOwnedPopups(hwnd, TRUE);
      break;
    case WM_SETFOCUS:  // activated from the task bar: the main window takes over once this settles
      PostMessageW(hwnd, kFocusTarget, 0, 0);
      break;
    case kFocusTarget:
      // Things may have changed before the posted message arrives: nothing happens if this window
      // is minimised or has lost the focus, or if the target is hidden or disabled, as an owner is
      // during a modal dialog.
      if (!IsIconic(hwnd) && GetFocus() == hwnd && TargetTakesFocus()) SetActiveWindow(g_target);
      return 0;
    case WM_CLOSE:
      if (g_target) PostMessageW(g_target, WM_CLOSE, 0, 0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}
}  // namespace

HINSTANCE AppInstance() { return g_instance ? g_instance : GetModuleHandleW(nullptr); }

void SetUpApplication(HINSTANCE instance) {
  g_instance = instance;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  DisableProcessWindowsGhosting();
}

void RegisterWindowClass(const wchar_t* name, WNDPROC proc, HBRUSH background) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // A class already registered keeps its first procedure and background, whatever is passed now.
  if (GetClassInfoExW(AppInstance(), name, &wc)) return;
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = AppInstance();
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

HWND TaskBarWindow() {
  if (!g_task_bar) {
    RegisterWindowClass(kTaskBarClass, TaskBarProc);
    // A caption, a system menu and a minimise box: what the task bar's menu offers.
    g_task_bar = CreateWindowExW(0, kTaskBarClass, L"KAVRO5", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                 GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                                 nullptr, nullptr, AppInstance(), nullptr);
  }
  return g_task_bar;
}

void ShowTaskBarButton() {
  HWND h = TaskBarWindow();
  // SW_SHOWNA shows the window without activating it, so the focus stays where it is.
  if (!IsWindowVisible(h)) ShowWindow(h, SW_SHOWNA);
}

void SetTaskBarTarget(HWND main_window) { g_target = main_window; }

HFONT MakeFont(const char* family_utf8, int pixel_height, bool bold, bool italic) {
  std::wstring family = Widen(family_utf8);
  // The negative height asks for the character height without internal leading: 12 gives an em of
  // 12 pixels. The caller owns the font and frees it with DeleteObject.
  return CreateFontW(-pixel_height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, FALSE, FALSE,
                     SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, family.c_str());
}

std::wstring W(const std::string& utf8) { return Widen(utf8); }

}  // namespace k5
