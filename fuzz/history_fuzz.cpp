// The reading of `kavro5 --history` on arbitrary report text: the parse, the
// table and the JSON. The table must hold one row per run under its heading,
// and the JSON must be one well-nested object with every text quoted.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/history.h"

namespace {

// Just enough of JSON to see that brackets and strings are closed in order and
// that no raw control character stands inside a string.
bool BalancedJson(const std::string& json) {
  std::string open;
  bool in_string = false;
  for (size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      else if (static_cast<unsigned char>(c) < 0x20) return false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '{' || c == '[') open += c;
    else if (c == '}' || c == ']') {
      if (open.empty() || open.back() != (c == '}' ? '{' : '[')) return false;
      open.pop_back();
    }
  }
  return !in_string && open.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Lines as the reader splits them: LF ends a line, a CR before it goes too.
  std::vector<std::string> lines;
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t lf = text.find('\n', pos);
    size_t end = lf == std::string::npos ? text.size() : lf;
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = lf == std::string::npos ? text.size() : lf + 1;
  }

  k5::History history = k5::ParseHistory(lines);
  std::string table = k5::HistoryTable(history);
  size_t rows = 0;
  for (char c : table) rows += c == '\n';
  if (rows != history.runs.size() + 1) std::abort();
  if (!BalancedJson(k5::HistoryJson(history))) std::abort();
  for (const k5::HistoryRun& run : history.runs)
    if (run.ratio && !(*run.ratio > 0)) std::abort();
  return 0;
}
