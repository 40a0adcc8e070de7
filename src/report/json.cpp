/*
 * Produces single JSON tokens; callers join the braces, commas and keys around them.
 */
#include "report/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace k5 {

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  // Unsigned matters: as a negative signed char, a UTF-8 byte from 0x80 up would fall below 0x20
  // and be escaped.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  // The shortest text that reads back to the same double.
  char buf[64];
  // A double's shortest form takes at most 24 characters, so 64 always suffice.
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, result.ptr);
}

}  // namespace k5
