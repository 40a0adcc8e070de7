#include "report/html_escape.h"

#include "platform/cp932.h"

namespace k5 {

namespace {
bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }
}  // namespace

std::string HtmlEscape(std::string_view cp932) {
  std::string out;
  out.reserve(cp932.size());
  for (size_t i = 0; i < cp932.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(cp932[i]);
    // Only a valid pair is passed over: a lead byte before '<' is a broken
    // character, and its '<' must still be escaped.
    if (IsCp932LeadByte(c) && i + 1 < cp932.size() && IsTrailByte(static_cast<unsigned char>(cp932[i + 1]))) {
      out += cp932.substr(i, 2);
      ++i;
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace k5
