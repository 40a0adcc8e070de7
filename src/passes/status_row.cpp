/*
 * Draws a square's position and size as three separately padded fields, each composed in one
 * reused buffer.
 */
#include "passes/status_row.h"

#include "core/canvas.h"

namespace k5 {

StatusRow::StatusRow(TestView& view, const std::string& banner_text)
    : view_(view), banner_text_(banner_text) {
  // Room for the 67 blanks and the longest field: "X=", 10 digits and 37 spaces make 49.
  text_.reserve(80);
}

int StatusRow::Row() { return view_.Height() - view_.canvas().TextHeight(banner_text_) - 30; }

void StatusRow::Blank() {
  text_.assign(67, ' ');
  view_.canvas().TextOut(0, Row(), text_);
}

void StatusRow::Put(int left, std::string_view label, unsigned value, int spaces) {
  text_.assign(label);
  AppendDecimal(text_, value);
  text_.append(static_cast<size_t>(spaces), ' ');
  view_.canvas().TextOut(left, Row(), text_);
}

void StatusRow::Show(unsigned x, unsigned y, unsigned size) {
  Put(120, "X=", x, 37);
  Put(220, "Y=", y, 35);
  Put(320, "SIZE=", size, 23);
}

}  // namespace k5
