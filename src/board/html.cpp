// Escaping text into markup: the one way a visitor's text enters a page.
#include "board/html.h"

#include <charconv>

namespace k5::board {

namespace {

// The character reference of a byte that needs one; nullptr for the rest.
constexpr const char* Reference(unsigned char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    default: return nullptr;
  }
}

struct SpecialTable {
  bool special[256] = {};
  constexpr SpecialTable() {
    for (int c = 0; c < 256; ++c) special[c] = Reference((unsigned char)c) != nullptr;
  }
};
constexpr SpecialTable kSpecial;

// Runs of plain bytes go in whole; each special byte as its reference.
void AppendEscaped(std::string& out, std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* run = p;
    while (p < end && !kSpecial.special[(unsigned char)*p]) ++p;
    out.append(run, size_t(p - run));
    if (p == end) break;
    out += Reference((unsigned char)*p);
    ++p;
  }
}

}  // namespace

Html& Html::Text(std::string_view text) {
  AppendEscaped(s_, text);
  return *this;
}

Html& Html::Number(int64_t n) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  s_.append(digits, size_t(end - digits));
  return *this;
}

Html Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text);
  return Html(std::move(out));
}

}  // namespace k5::board
