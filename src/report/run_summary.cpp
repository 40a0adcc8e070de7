/*
 * Turns a finished run into a record of figures plus a ready-made JSON object, and condenses
 * several records into statistics. RecordRun reads RUN_STAMP and CLIP_TEXT, which the report stage
 * sets, so it belongs after WRITE_REPORTS. RunsJson and SummaryText both pass the records through
 * Columns and Summarise, so the JSON and the table rest on the same statistics.
 */
#include "report/run_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/formatting.h"
#include "core/program.h"
#include "platform/cp932.h"
#include "platform/errors.h"
#include "report/json.h"

namespace k5 {

// Sorts its own copy, so the caller's order survives. No values give all zeros. With an even count
// the median is the mean of the middle two: 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
Statistics Summarise(std::vector<double> values) {
  Statistics s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  s.min = values.front();
  s.max = values.back();
  s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  double mean = 0;
  for (double v : values) mean += v;
  mean /= static_cast<double>(n);
  // One value would divide by n - 1 = 0, and a zero mean would divide by zero below. For 9 and 11
  // the mean is 10, the sum 2, and cv is sqrt(2 / 1) / 10, about 0.141.
  if (n > 1 && mean != 0) {
    double sum = 0;
    for (double v : values) sum += (v - mean) * (v - mean);
    s.cv = std::sqrt(sum / static_cast<double>(n - 1)) / mean;
  }
  return s;
}

std::vector<std::string> SysinfoLines(const std::string& text_report) {
  std::vector<std::string> lines;
  bool inside = false;
  size_t pos = 0;
  while (pos < text_report.size()) {
    size_t end = text_report.find('\n', pos);
    // A last line without a line end still counts: pos then passes the size and the loop ends.
    if (end == std::string::npos) end = text_report.size();
    std::string line = text_report.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = end + 1;
    if (line == "[SYSTEM INFORMATION]") {
      inside = true;
    } else if (inside) {
      // Must match the 60 dashes WRITE_SYSINFO closes the block with; otherwise the blank line
      // after it would be taken in too.
      if (line == std::string(60, '-')) break;
      lines.push_back(ToUtf8(line));
    }
  }
  return lines;
}

namespace {

// Parallel to kReadoutNames: RecordRun pairs the two by index, so both must change together.
const Control kReadouts[] = {Control::TIME1, Control::TIME2,   Control::TIME3, Control::TIME4,
                             Control::TIME5, Control::TIMEALL, Control::FPS};
const char* const kReadoutNames[] = {"TIME1", "TIME2", "TIME3", "TIME4", "TIME5", "TIMEALL", "FPS"};
// Same order as RunRecord::seconds. Columns takes only the first five, leaving fps_phase out of
// the summary.
const char* const kPassNames[] = {"pass1", "pass2", "pass3", "pass4", "pass5", "fps_phase"};

// A read-out whose parsing raises Error counts as 0, and that 0 enters the fps statistics like any
// other figure.
double Shown(const Program& p, Control c) {
  try {
    return static_cast<double>(ParseShownNumber(p.main->Text(c)));
  } catch (const Error&) {
    return 0;
  }
}

}  // namespace

RunRecord RecordRun(const Program& p) {
  RunRecord r;
  for (int i = 0; i < 6; ++i) r.seconds[i] = p.stats.seconds[i];
  for (int i = 0; i < 5; ++i) r.total += r.seconds[i];
  r.fps = Shown(p, Control::FPS);

  // Texts of the run state are CP932 and go through ToUtf8 first: JsonString would take a trail
  // byte 0x5C for a backslash and split the character.
  std::string j = "{\"schema\": 1, \"version\": " + JsonString(KAVRO5_VERSION) +
                  ", \"run_stamp\": " + JsonString(ToUtf8(p.state.RUN_STAMP)) +
                  ", \"uncached\": " + (p.uncached ? "true" : "false") + ",\n \"readouts\": {";
  for (int i = 0; i < 7; ++i) {
    if (i) j += ", ";
    j += JsonString(kReadoutNames[i]) + ": " + JsonString(ToUtf8(p.main->Text(kReadouts[i])));
  }
  j += "},\n \"seconds\": {";
  for (int i = 0; i < 6; ++i) {
    if (i) j += ", ";
    j += JsonString(kPassNames[i]) + ": " + JsonNumber(r.seconds[i]);
  }
  j += "},\n \"images\": " + std::to_string(p.state.IMAGE_COUNT) +
       ", \"bytes_written\": " + std::to_string(p.stats.bytes_written) +
       ", \"bytes_read\": " + std::to_string(p.stats.bytes_read) + ",\n \"squares\": {\"pass3\": [";
  for (int i = 0; i < 6; ++i) j += (i ? ", " : "") + std::to_string(p.stats.pass3_squares[i]);
  j += "], \"pass4\": " + std::to_string(p.stats.pass4_squares) + "},\n \"clock\": {\"text\": " +
       JsonString(ToUtf8(p.state.CLOCK_TEXT)) +
       ", \"mhz\": " + JsonNumber(static_cast<double>(p.state.CLOCK_MHZ)) + "},\n \"sysinfo\": [";
  bool first = true;
  for (const std::string& line : SysinfoLines(p.state.CLIP_TEXT)) {
    j += (first ? "\n  " : ",\n  ") + JsonString(line);
    first = false;
  }
  j += "]}";
  r.json = j;
  return r;
}

namespace {

// Per pass, the total and FPS: the values of all runs.
std::vector<std::pair<std::string, std::vector<double>>> Columns(const std::vector<RunRecord>& runs) {
  // Each list keeps the order of the runs, and the order of the columns fixes the order of the
  // summary keys and table rows.
  std::vector<std::pair<std::string, std::vector<double>>> columns;
  for (int i = 0; i < 5; ++i) {
    std::vector<double> v;
    for (const auto& r : runs) v.push_back(r.seconds[i]);
    columns.emplace_back(kPassNames[i], v);
  }
  std::vector<double> total, fps;
  for (const auto& r : runs) {
    total.push_back(r.total);
    fps.push_back(r.fps);
  }
  columns.emplace_back("total", total);
  columns.emplace_back("fps", fps);
  return columns;
}

}  // namespace

std::string RunsJson(const std::vector<RunRecord>& runs) {
  std::string j = "{\"schema\": 1, \"runs\": [";
  // Each record's JSON is pasted in unchanged, so it must already be a complete object.
  for (size_t i = 0; i < runs.size(); ++i) j += (i ? ",\n" : "\n") + runs[i].json;
  j += "],\n \"summary\": {";
  bool first = true;
  for (const auto& [name, values] : Columns(runs)) {
    Statistics s = Summarise(values);
    j += (first ? "" : ", ") + JsonString(name) + ": {\"median\": " + JsonNumber(s.median) +
         ", \"min\": " + JsonNumber(s.min) + ", \"max\": " + JsonNumber(s.max) +
         ", \"cv\": " + JsonNumber(s.cv) + "}";
    first = false;
  }
  return j + "}}\n";
}

std::string SummaryText(const std::vector<RunRecord>& runs) {
  std::string out = "Summary of " + std::to_string(runs.size()) +
                    " runs (seconds; fps in images per second)\n"
                    "            median        min        max      cv\n";
  for (const auto& [name, values] : Columns(runs)) {
    Statistics s = Summarise(values);
    char line[128];
    // cv is a fraction in Statistics and in the JSON but a percentage here: 0.0141 prints as
    // 1.41%.
    std::snprintf(line, sizeof line, "%-9s %9.3f  %9.3f  %9.3f  %5.2f%%\n", name.c_str(), s.median, s.min,
                  s.max, s.cv * 100);
    out += line;
  }
  return out;
}

}  // namespace k5
