// Figures of one headless run for scripts, and the statistics over several runs.
#pragma once

#include <string>
#include <vector>

namespace k5 {

struct Program;

struct Statistics {
  double median = 0, min = 0, max = 0;
  double cv = 0;  // sample standard deviation over the mean; 0 for one value or a zero mean
};
Statistics Summarise(std::vector<double> values);

// The figures of the run just finished.
struct RunRecord {
  std::string json;      // one JSON object (the documented keys)
  double seconds[6] = {};  // Passes I to V, [FPS] phase
  double total = 0;        // sum of the five passes
  double fps = 0;          // the FPS read-out's figure
};
RunRecord RecordRun(const Program& program);

// The lines of the system-information block in a text report (CP932 in,
// UTF-8 out), without the heading and the closing line.
std::vector<std::string> SysinfoLines(const std::string& text_report);

// {"schema": 1, "runs": [...], "summary": {...}} for several runs.
std::string RunsJson(const std::vector<RunRecord>& runs);
// The summary as a plain table.
std::string SummaryText(const std::vector<RunRecord>& runs);

}  // namespace k5
