#include "report/private_lines.h"

namespace k5 {

namespace {

// The labels as the system-information lines write them, up to their ':'.
constexpr std::string_view kLabels[] = {"# Computer Name:", "# Current Dir  :"};

}  // namespace

bool IsPrivateLine(std::string_view line) {
  for (std::string_view label : kLabels)
    if (line.substr(0, label.size()) == label) return true;
  return false;
}

std::string HidePrivateValue(std::string_view line) {
  if (!IsPrivateLine(line)) return std::string(line);
  const size_t colon = line.find(':');
  return std::string(line.substr(0, colon + 1)) + " " + kHiddenValue;
}

std::string HidePrivateValues(std::string_view text) {
  // Labels are ASCII and no CP932 trail byte is a line end, so splitting at
  // CR and LF bytes is safe in both encodings.
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    out += HidePrivateValue(text.substr(start, end - start));
    size_t next = end;
    while (next < text.size() && (text[next] == '\r' || text[next] == '\n')) {
      out += text[next];
      ++next;
      if (text[next - 1] == '\n') break;
    }
    start = next;
  }
  return out;
}

}  // namespace k5
