/*
 * Reads the program's result file back into a list of runs and prints them as a table or as JSON.
 * HistoryCommand drives it: ReadHistory collects the lines, ParseHistory sorts them into runs, and
 * HistoryTable or HistoryJson formats the outcome. Lines are matched as CP932 bytes, while the
 * texts kept in a run are UTF-8. Damage does not stop the reading: a figure that cannot be read
 * stays empty and a line that fits nowhere is counted as skipped. ReportBlocks and SplitLines
 * stand apart from this path.
 */
#include "report/history.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/text_file.h"
#include "report/json.h"
#include "report/reports.h"

namespace k5 {

namespace {

const std::string kHistoryFile = "KAVRO5.TXT";
const std::string kResultLine = "[[[ KAVRO5 RESULT ]]]";
const std::string kInfoLine = "[SYSTEM INFORMATION]";
const std::string kClosingLine(60, '-');
const std::string kCpuPrefix = "# CPU          : ";
const std::string& kLabelLine = kPassLabelLine;
const std::string kOsPrefix = "#  ";  // the product name and version of the system

// The value row under the labels: five 8-byte pass columns, one space apart,
// then " (", the 7-byte FPS column and ")".
constexpr size_t kPassColumn[5] = {0, 9, 18, 27, 36};
// The last pass column ends at 36 + 8 = 44, so byte 44 is the space, 45 the "(", 46 to 52 the FPS
// and 53 the ")": a whole row has 54 bytes.
constexpr size_t kPassWidth = 8;
constexpr size_t kFpsColumn = 46;
constexpr size_t kFpsWidth = 7;

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}
bool EndsWith(std::string_view s, std::string_view suffix) {
  // The size test comes first because the unsigned subtraction would wrap round for a shorter
  // text.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A figure as the program writes them ("12.34", "0", "5E-5"); nothing else.
HistoryFigure ReadFigure(std::string_view text) {
  text = TrimBlanks(text);
  double value = 0;
  // from_chars stops at the first character that does not fit, so the end is compared as well:
  // "12.3x" is refused, not read as 12.3. It also accepts "inf" and "nan", which the isfinite test
  // turns away.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value))
    return {};
  return {std::string(text), value};
}

// Reads what the value row still holds. A column cut short by a damaged file
// stays empty; the row counts as read when at least one column could be read.
bool ReadValueRow(std::string_view row, HistoryRun& run) {
  // A position past the end counts as a match, so a row cut short passes the layout test and keeps
  // its whole columns.
  auto byte_is = [&row](size_t at, char c) { return at >= row.size() || row[at] == c; };
  for (size_t at : {8, 17, 26, 35, 44})
    if (!byte_is(at, ' ')) return false;
  if (!byte_is(45, '(') || !byte_is(kFpsColumn + kFpsWidth, ')')) return false;
  if (row.size() > kFpsColumn + kFpsWidth + 1) return false;

  bool any = false;
  for (size_t i = 0; i < 5; ++i) {
    // A cut column could still look like a number, so it is not read: a row of 20 bytes gives the
    // first two passes, as the third needs 18 + 8 = 26.
    if (row.size() < kPassColumn[i] + kPassWidth) break;
    run.passes[i] = ReadFigure(row.substr(kPassColumn[i], kPassWidth));
    any |= run.passes[i].value.has_value();
  }
  if (row.size() >= kFpsColumn + kFpsWidth) {
    run.fps = ReadFigure(row.substr(kFpsColumn, kFpsWidth));
    any |= run.fps.value.has_value();
  }
  return any;
}

// "GenuineIntel(6/5/2:2.3945GHz)" gives "2.3945G": the text between the last ':'
// (or, without signature digits, the last '(') and the closing "Hz)".
std::optional<std::string> ReadClock(std::string_view cpu_text) {
  if (!EndsWith(cpu_text, "Hz)")) return std::nullopt;
  std::string_view inside = cpu_text.substr(0, cpu_text.size() - 3);
  // Searching bytes is sound here: ':' and '(' lie below 0x40, where no second byte of a CP932
  // character falls.
  size_t open = inside.find_last_of(":(");
  if (open == std::string_view::npos || open + 1 == inside.size()) return std::nullopt;
  return ToUtf8(inside.substr(open + 1));
}

// The lines of the system-information block: "# ..." lines, device lines
// ("CLASS-----: ..."), lines whose repeated start was blanked, and the display
// and Windows lines that lost their leading field.
bool IsInfoLine(std::string_view line) {
  if (line.empty()) return false;
  if (line[0] == '#' || line[0] == '(' || StartsWith(line, " Version ")) return true;
  if (line.size() >= 12 && line[10] == ':' && line[11] == ' ') return true;
  // At least 11 leading blanks are required. A shorter line passes only if it is all blanks, since
  // the search then returns npos.
  return line.find_first_not_of(' ') >= std::min<size_t>(line.size(), 11);
}

// Columns on a terminal: East Asian wide characters take two.
size_t DisplayWidth(std::string_view utf8) {
  size_t width = 0;
  for (size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E3 81 82
    // gives 3, then 0xC1, then 0x3042, which lies in a wide range and takes two columns.
    uint32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
    for (size_t k = 1; k < len && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                (cp >= 0xFFE0 && cp <= 0xFFE6) || cp >= 0x20000;
    width += wide ? 2 : 1;
    i += len;
  }
  return width;
}

// Texts from a damaged file must not drive the terminal: control bytes become '?'.
std::string Printable(std::string_view utf8) {
  std::string out(utf8);
  // The cast matters where char is signed: bytes from 0x80 up would be negative there, and every
  // multi-byte character would turn into question marks.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

std::string PadRight(const std::string& text, size_t width) {
  // Measured in terminal columns, not bytes. A text that is too wide is returned whole and never
  // cut.
  size_t w = DisplayWidth(text);
  return w >= width ? text : text + std::string(width - w, ' ');
}
std::string PadLeft(const std::string& text, size_t width) {
  size_t w = DisplayWidth(text);
  return w >= width ? text : std::string(width - w, ' ') + text;
}

std::string FigureCell(const HistoryFigure& f, size_t width) {
  return PadLeft(f.value ? Printable(f.text) : "-", width);
}

std::string OptionalNumber(const std::optional<double>& value) {
  return value ? JsonNumber(*value) : "null";
}
std::string JsonText(const std::optional<std::string>& text) {
  return text ? JsonString(*text) : "null";
}

}  // namespace

// Goes through the lines once, in three states: outside a block, in its head, in its system
// information. A result line opens a new run from any state, so a block that lost its end keeps
// what was read and does not swallow the next one.
History ParseHistory(const std::vector<std::string>& lines) {
  enum class Where { kOutside, kHead, kInfo } where = Where::kOutside;
  History history;
  HistoryRun* run = nullptr;
  bool row_next = false;  // the line after the labels is the value row

  for (const std::string& line : lines) {
    if (line == kResultLine) {
      // Growing the vector may move the runs, so the pointer is taken anew at each addition. The
      // head and info states are entered only after this, so they never see it null.
      run = &history.runs.emplace_back();
      where = Where::kHead;
      row_next = false;
      continue;
    }
    bool known = false;
    switch (where) {
      case Where::kOutside:
        known = line.empty();
        break;
      case Where::kHead:
        // A line after the labels that is no value row may still be one of the
        // block's other lines (the row itself was lost).
        if (row_next) {
          // Cleared before the attempt, so only the one line after the labels is tried as a value
          // row.
          row_next = false;
          if (ReadValueRow(line, *run)) {
            known = true;
            break;
          }
        }
        if (line.empty()) {
          known = true;
        } else if (line == kLabelLine) {
          known = row_next = true;
        } else if (line == kInfoLine) {
          known = true;
          where = Where::kInfo;
        } else if (!run->total.value && EndsWith(line, " Sec.")) {
          // The first readable total wins: "123.45 Sec." loses its 5-byte ending and gives 123.45.
          // An unreadable one counts as skipped and leaves the field open for a later line.
          run->total = ReadFigure(std::string_view(line).substr(0, line.size() - 5));
          known = run->total.value.has_value();
        } else if (!run->run_stamp && line.size() >= 2 && line.front() == '(' &&
                   line.back() == ')') {
          run->run_stamp = ToUtf8(std::string_view(line).substr(1, line.size() - 2));
          known = true;
        }
        break;
      case Where::kInfo:
        if (line == kClosingLine) {
          known = true;
          where = Where::kOutside;
        } else if (StartsWith(line, kCpuPrefix)) {
          std::string_view cpu = std::string_view(line).substr(kCpuPrefix.size());
          // With several CPU lines the first names the processor, but the clock comes from the
          // first line that holds one, which may be a later line.
          if (!run->clock) run->clock = ReadClock(cpu);
          if (!run->cpu) run->cpu = ToUtf8(cpu);
          known = true;
        } else if (StartsWith(line, kOsPrefix) && line.size() > kOsPrefix.size()) {
          if (!run->os) run->os = ToUtf8(TrimBlanks(std::string_view(line).substr(kOsPrefix.size())));
          known = true;
        } else {
          known = IsInfoLine(line);
        }
        break;
    }
    if (!known) ++history.skipped_lines;
  }

  if (!history.runs.empty()) {
    // The first run in the file is the base: with a total of 50 there, a run of 100 gets 0.5 and
    // the first itself 1. A missing or zero total on either side leaves the ratio unset, which
    // also rules out division by zero.
    const auto& newest = history.runs.front().total.value;
    for (HistoryRun& r : history.runs)
      if (newest && *newest > 0 && r.total.value && *r.total.value > 0)
        r.ratio = *newest / *r.total.value;
  }
  return history;
}

// Returns the raw lines of each block, from the result line through the closing line. Lines
// between blocks are dropped; a block without its closing line runs on to the next result line or
// the end of the input.
std::vector<std::vector<std::string>> ReportBlocks(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> blocks;
  bool inside = false;
  for (const std::string& line : lines) {
    if (line == kResultLine) {
      blocks.emplace_back();
      inside = true;
    }
    if (!inside) continue;
    blocks.back().push_back(line);
    if (line == kClosingLine) inside = false;
  }
  return blocks;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // CR LF counts as one line end, while a lone CR or LF also ends a line: "a\r\n\r\nb" gives
    // "a", "" and "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Only text after the last line end is added, so a final line end makes no extra empty line.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

History ReadHistory(const std::string& file_name) {
  TextFile file;
  file.OpenRead(file_name);
  std::vector<std::string> lines;
  std::string line;
  while (file.ReadLine(line)) lines.push_back(line);
  file.Close();
  return ParseHistory(lines);
}

std::string HistoryTable(const History& history) {
  const std::string stamp_title = "Date and time";
  size_t stamp_width = stamp_title.size();
  size_t clock_width = 5;
  for (const HistoryRun& r : history.runs) {
    // Measured on the Printable form because that is what the rows print; the stored text may
    // differ in width.
    if (r.run_stamp) stamp_width = std::max(stamp_width, DisplayWidth(Printable(*r.run_stamp)));
    if (r.clock) clock_width = std::max(clock_width, DisplayWidth(Printable(*r.clock)));
  }

  // Each pass title and the total fill 9 columns and FPS fills 8, matching the blank plus the 8 or
  // 7 columns of the cells below.
  std::string out = PadRight(stamp_title, stamp_width) +
                    "   Pass I  Pass II Pass III  Pass IV   Pass V    Total     FPS  " +
                    PadRight("Clock", clock_width) + "  Ratio\n";
  for (const HistoryRun& r : history.runs) {
    std::string row = PadRight(r.run_stamp ? Printable(*r.run_stamp) : "-", stamp_width);
    for (const HistoryFigure& pass : r.passes) row += " " + FigureCell(pass, 8);
    row += " " + FigureCell(r.total, 8);
    row += " " + FigureCell(r.fps, 7);
    row += "  " + PadRight(r.clock ? Printable(*r.clock) : "-", clock_width);
    char ratio[32] = "-";
    if (r.ratio) std::snprintf(ratio, sizeof ratio, "%.3f", *r.ratio);
    row += "  " + PadLeft(ratio, 5);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out += row + "\n";
  }
  return out;
}

std::string HistoryJson(const History& history) {
  std::string out = "{\"schema\": 1, \"skipped_lines\": " +
                    std::to_string(history.skipped_lines) + ", \"runs\": [";
  for (size_t i = 0; i < history.runs.size(); ++i) {
    const HistoryRun& r = history.runs[i];
    out += i == 0 ? "\n  " : ",\n  ";
    out += "{\"run_stamp\": " + JsonText(r.run_stamp);
    for (size_t p = 0; p < r.passes.size(); ++p)
      out += ", \"pass" + std::to_string(p + 1) + "\": " + OptionalNumber(r.passes[p].value);
    out += ", \"total\": " + OptionalNumber(r.total.value);
    out += ", \"fps\": " + OptionalNumber(r.fps.value);
    out += ", \"clock\": " + JsonText(r.clock);
    out += ", \"ratio\": " + OptionalNumber(r.ratio) + "}";
  }
  // Without runs the array closes on the same line, as "[]".
  out += history.runs.empty() ? "]}\n" : "\n]}\n";
  return out;
}

int HistoryCommand(bool json, std::FILE* out, std::FILE* err) {
  History history;
  try {
    history = ReadHistory(kHistoryFile);
  } catch (const Error& e) {
    std::fprintf(err, "kavro5: %s\n", e.what());
    return 1;
  }
  std::string text = json ? HistoryJson(history) : HistoryTable(history);
  std::fwrite(text.data(), 1, text.size(), out);
  // The flush pushes buffered output through, so that a full disk or closed pipe is noticed here
  // and gives 1, not a false success.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(err, "kavro5: cannot write the history to standard output\n");
    return 1;
  }
  // The JSON carries this count itself; for the table it goes to the error stream, so the output
  // holds nothing but the table.
  if (!json && history.skipped_lines > 0)
    std::fprintf(err, "kavro5: %d %s of %s could not be read and %s skipped\n",
                 history.skipped_lines, history.skipped_lines == 1 ? "line" : "lines",
                 kHistoryFile.c_str(), history.skipped_lines == 1 ? "was" : "were");
  return 0;
}

}  // namespace k5
