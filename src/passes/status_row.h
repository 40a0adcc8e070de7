// The status row of Passes III and IV: a square's position and size at the foot
// of the test window, drawn over black. The texts are rebuilt in the same
// buffers for every square, so showing one allocates nothing.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

#include "core/views.h"

namespace k5 {

// Appends `value` in decimal without allocating once `text` has room.
inline void AppendDecimal(std::string& text, unsigned value) {
  char digits[12];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

class StatusRow {
 public:
  // `banner_text` is measured for the row's height at every use.
  StatusRow(TestView& view, const std::string& banner_text);

  // 67 spaces at x = 0.
  void Blank();
  // "X=" x at 120, "Y=" y at 220, "SIZE=" size at 320, each followed by the
  // spaces that blank a longer earlier text; the row is measured afresh each time.
  void Show(unsigned x, unsigned y, unsigned size);

 private:
  int Row();
  void Put(int left, std::string_view label, unsigned value, int spaces);

  TestView& view_;
  const std::string& banner_text_;
  std::string text_;
};

}  // namespace k5
