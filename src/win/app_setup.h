// Program-wide Win32 settings shared by the program and the Windows-side tests.
#pragma once

#include <windows.h>
#undef TextOut  // the canvas's TextOut, not the Win32 macro

#include <string>

namespace k5 {

// The old fonts' family names (UTF-8); the test prefix and a Japanese Windows
// have them (the prefix maps them to the IPA fonts).
inline constexpr const char* kPGothic = "ＭＳ Ｐゴシック";
inline constexpr const char* kGothic = "ＭＳ ゴシック";
inline constexpr const char* kMincho = "ＭＳ 明朝";

// Registers the window classes; call once before any window is made.
void SetUpApplication(HINSTANCE instance);
HINSTANCE AppInstance();

// A Japanese font of `pixel_height` without smoothing, as the screens of the
// time drew text.
HFONT MakeFont(const char* family_utf8, int pixel_height, bool bold = false, bool italic = false);

std::wstring W(const std::string& utf8);  // UTF-8 to UTF-16, for the window texts

// Dispatches the waiting messages; false once WM_QUIT was seen.
bool PumpMessages();

}  // namespace k5
