// The system clipboard as the report stage sees it. The Qt front end provides
// the real one; a headless run has none.
#pragma once

#include <string>

#include "platform/errors.h"

namespace k5 {

// The clipboard could not take the text (no display, or another program holds it).
class ClipboardError : public Error {
 public:
  using Error::Error;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Replaces the clipboard's contents with `cp932` as plain text.
  // Raises ClipboardError when that is not possible.
  virtual void SetText(const std::string& cp932) = 0;
};

}  // namespace k5
