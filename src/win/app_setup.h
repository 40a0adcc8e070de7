// Program-wide Win32 settings shared by the program and the Windows-side tests.
#pragma once

#include <windows.h>
#undef TextOut  // the canvas's TextOut, not the Win32 macro

#include <string>

#include "core/main_form.h"  // the font family names and colours

namespace k5 {

// Common controls, and no ghost window: a run handles no messages for minutes,
// and the frozen copy Windows puts in its place could be closed, killing the run.
void SetUpApplication(HINSTANCE instance);
HINSTANCE AppInstance();

// Registers a window class of this program once; later calls do nothing.
// `background` nullptr: the window paints its own background.
void RegisterWindowClass(const wchar_t* name, WNDPROC proc, HBRUSH background = nullptr);

// The program's one task-bar button, "KAVRO5": a window of no size that owns
// the main window (owned windows get no button of their own). Made at the
// first call, never shown until ShowTaskBarButton.
HWND TaskBarWindow();
void ShowTaskBarButton();
// The window the task-bar button hands the focus, its close and its minimise on to.
void SetTaskBarTarget(HWND main_window);

// A Japanese font of `pixel_height` without smoothing, as the screens of the
// time drew text.
HFONT MakeFont(const char* family_utf8, int pixel_height, bool bold = false, bool italic = false);

inline COLORREF ToColorRef(Rgb c) { return RGB(c.r, c.g, c.b); }

std::wstring W(const std::string& utf8);  // UTF-8 to UTF-16, for the window texts

}  // namespace k5
