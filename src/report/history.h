// `kavro5 --history`: the runs kept in the text report, newest first, each set
// against the newest run. The report is only read, never written.
#pragma once

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k5 {

// One figure of a run as the report shows it: the text (UTF-8, blanks trimmed)
// and its value. Both are empty when the report has no readable figure there.
struct HistoryFigure {
  std::string text;
  std::optional<double> value;
};

struct HistoryRun {
  std::optional<std::string> run_stamp;  // date and time of the run, UTF-8
  std::array<HistoryFigure, 5> passes;   // Pass I to Pass V, seconds
  HistoryFigure total;                   // seconds
  HistoryFigure fps;                     // images per second
  std::optional<std::string> clock;      // clock rate with its unit letter, e.g. "2.3945G"
  std::optional<std::string> cpu;        // the CPU line's text, e.g. "GenuineIntel(6/5/2:2.3945GHz)"
  std::optional<std::string> os;         // the operating-system line's text, without its "#  "
  // The run's speed against the newest run: newest total / this run's total.
  // Above 1 this run was faster than the newest; the newest run has 1. Empty
  // when either total is missing or not above 0.
  std::optional<double> ratio;
};

struct History {
  std::vector<HistoryRun> runs;  // newest first, as the file keeps them
  int skipped_lines = 0;         // lines that belong to no run or could not be read
};

// Reads the run blocks from the lines of a text report (CP932, line ends removed).
// A block begins at the line "[[[ KAVRO5 RESULT ]]]"; every line that is not part
// of a block's known layout is skipped and counted.
History ParseHistory(const std::vector<std::string>& cp932_lines);

// The run blocks of a text report's lines, newest first: each from its
// "[[[ KAVRO5 RESULT ]]]" line to its closing line of dashes (or to the next
// block or the end when that line is missing). Lines outside blocks are left out.
std::vector<std::vector<std::string>> ReportBlocks(const std::vector<std::string>& cp932_lines);

// Splits text at line ends (CR LF, LF or CR); a last line end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);

// Reads a text report file; IoError when it cannot be read.
History ReadHistory(const std::string& file_name);

// One row per run under a heading, UTF-8, LF line ends.
std::string HistoryTable(const History& history);

// One JSON object (schema 1), UTF-8, ending with a line end.
std::string HistoryJson(const History& history);

// The whole command on "KAVRO5.TXT" of the current folder: the table or the JSON on
// `out`; the number of skipped lines (table form) or an error on `err`.
// Returns the exit status: 0, or 1 when the file cannot be read.
int HistoryCommand(bool json, std::FILE* out, std::FILE* err);

}  // namespace k5
