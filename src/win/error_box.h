// The error box titled "KAVRO5" (its headless twin is cli/stderr_errors.h).
#pragma once

#include <windows.h>
#undef TextOut  // the canvas's TextOut, not the Win32 macro

#include "platform/guard.h"

namespace k5 {

class MessageBoxErrorSink : public ErrorSink {
 public:
  explicit MessageBoxErrorSink(HWND parent = nullptr) : parent_(parent) {}
  void ShowError(const std::string& message_utf8) override;

 private:
  HWND parent_;
};

}  // namespace k5
