// The error boundary: every window handler runs inside Guard, which shows a
// failure in the error box titled "KAVRO5" (headless: one line on standard error).
#pragma once

#include <functional>
#include <string>

namespace k5 {

class ErrorSink {
 public:
  virtual ~ErrorSink() = default;
  virtual void ShowError(const std::string& message_utf8) = 0;
};

// Runs `handler`; on an exception shows its message through `sink` and returns false.
bool Guard(ErrorSink& sink, const std::function<void()>& handler);

}  // namespace k5
