// Escaping text into markup: the one way a visitor's text enters a page.
#include "board/html.h"

namespace k5::board {

Html Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return Html(std::move(out));
}

}  // namespace k5::board
