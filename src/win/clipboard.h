// The system clipboard: the report as CF_TEXT in code page 932 with the
// Japanese CF_LOCALE, and as CF_UNICODETEXT for programs that read that.
#pragma once

#include <windows.h>
#undef TextOut  // the canvas's TextOut, not the Win32 macro

#include <optional>
#include <string>

#include "platform/clipboard.h"

namespace k5 {

class WinClipboard : public Clipboard {
 public:
  explicit WinClipboard(HWND owner = nullptr) : owner_(owner) {}
  void SetText(const std::string& cp932) override;

 private:
  HWND owner_;
};

// What the clipboard holds in `format` (the bytes up to the first NUL unit,
// UTF-16 for CF_UNICODETEXT), or nothing. For tests and the curious.
std::optional<std::string> ClipboardBytes(UINT format);

}  // namespace k5
