// The desktop clipboard through QClipboard.
#pragma once

#include "platform/clipboard.h"

namespace k5 {

class QtClipboard : public Clipboard {
 public:
  void SetText(const std::string& cp932) override;
};

}  // namespace k5
