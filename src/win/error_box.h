// The error box titled "KAVRO5", and its headless twin on standard error.
#pragma once

#include <windows.h>
#undef TextOut  // the canvas's TextOut, not the Win32 macro

#include <functional>

#include "platform/guard.h"

namespace k5 {

class MessageBoxErrorSink : public ErrorSink {
 public:
  explicit MessageBoxErrorSink(HWND parent = nullptr) : parent_(parent) {}
  void ShowError(const std::string& message_utf8) override;

 private:
  HWND parent_;
};

// One line on standard error; remembers that an error happened.
class StderrErrorSink : public ErrorSink {
 public:
  void ShowError(const std::string& message_utf8) override;
  bool failed() const { return failed_; }
  void SetBeforePrint(std::function<void()> f) { before_print_ = std::move(f); }

 private:
  bool failed_ = false;
  std::function<void()> before_print_;
};

}  // namespace k5
