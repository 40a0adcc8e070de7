// The error box titled "KAVRO5" (its headless twin is cli/stderr_errors.h).
#pragma once

#include "platform/guard.h"

class QWidget;

namespace k5 {

class MessageBoxErrorSink : public ErrorSink {
 public:
  explicit MessageBoxErrorSink(QWidget* parent = nullptr) : parent_(parent) {}
  void ShowError(const std::string& message_utf8) override;

 private:
  QWidget* parent_;
};

}  // namespace k5
