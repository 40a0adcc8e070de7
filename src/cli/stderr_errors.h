// The error box's headless twin: errors as lines on standard error.
#pragma once

#include <functional>
#include <string>

#include "platform/guard.h"

namespace k5 {

// One line on standard error (line breaks in the message become spaces);
// remembers that an error happened.
class StderrErrorSink : public ErrorSink {
 public:
  void ShowError(const std::string& message_utf8) override;
  bool failed() const { return failed_; }
  // Runs before the line is printed (the progress line clears itself there).
  void SetBeforePrint(std::function<void()> f) { before_print_ = std::move(f); }

 private:
  bool failed_ = false;
  std::function<void()> before_print_;
};

}  // namespace k5
