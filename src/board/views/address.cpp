// A ranking's address: the query of a view ("q=…&sort=…") and the rank keys of
// "next" and "previous", written and read back.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "board/views/views.h"

namespace k5::board {

namespace {

// "?q=…&page=…" of a ranking link, percent-encoded, then escaped as an attribute.
std::string QueryPart(const std::string& text) {
  // Taking each byte as unsigned char keeps UTF-8 bytes of 0x80 and above in the range
  // std::isalnum accepts and makes "%02X" print two digits, so hex holds '%', two digits and the
  // terminator. A space becomes "%20".
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

std::string RankKeyText(const RankKey& key) { return FigureText(key.total) + "," + std::to_string(key.id); }

// Reads back what RankKeyText writes, such as "11.52,340". Each number must use up its whole side
// of the comma, so "11.5x,3" and "11.5,3 " are refused.
std::optional<RankKey> ParseRankKey(const std::string& text) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos || text.size() > kMaxRankKeyText) return std::nullopt;
  RankKey key;
  const char* end = text.data() + comma;
  auto [p1, e1] = std::from_chars(text.data(), end, key.total);
  auto [p2, e2] = std::from_chars(end + 1, text.data() + text.size(), key.id);
  // std::from_chars also reads "inf" and "nan" without an error, hence the test for a finite
  // total.
  if (e1 != std::errc() || p1 != end || !std::isfinite(key.total) || e2 != std::errc() ||
      p2 != text.data() + text.size() || key.id < 0)
    return std::nullopt;
  return key;
}

RankingQuery QueryOf(const RankingView& view) {
  RankingQuery q;
  q.filter = view.filter;
  q.processor = view.processor;
  q.page = std::max<int64_t>(view.page, 1);
  q.after = view.after;
  q.before = view.before;
  q.order = view.order;
  q.limit = kPageSize;
  return q;
}

std::string ViewQuery(const RankingView& view) {
  std::string out;
  if (!view.filter.empty()) out = "q=" + QueryPart(view.filter);
  if (!view.processor.empty()) out = "processor=" + QueryPart(view.processor);
  // The default order is left out, so a plain view gives an empty query, which RunListJson tests
  // for.
  if (view.order != RankOrder::kTotal) out += (out.empty() ? "sort=" : "&sort=") + std::string(RankOrderName(view.order));
  return out;
}

}  // namespace k5::board
