/*
 * Does the asked number of runs one after another and writes their results to `out`. Text reports
 * go out as each run ends, while JSON and the summary wait until the loop is over. A failed run
 * ends the loop, and the runs before it are still reported.
 */
#include "cli/headless.h"

#include <vector>

#include "core/program.h"
#include "platform/cp932.h"
#include "report/run_summary.h"

namespace k5 {

std::string ReportForTerminal(const std::string& cp932) {
  std::string text = ToUtf8(cp932);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR right before an LF is dropped; a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

int RunHeadless(Program& program, const Options& options, const std::function<bool()>& start_run,
                std::FILE* out, const std::function<void()>& after_run) {
  std::vector<RunRecord> records;
  bool failed = false;
  for (int i = 0; i < options.runs; ++i) {
    bool ok = start_run();
    // Called after a failed run too, before the loop is left.
    if (after_run) after_run();
    if (!ok) {
      failed = true;
      break;
    }
    records.push_back(RecordRun(program));
    if (!options.json) {
      std::string text = ReportForTerminal(program.state.CLIP_TEXT);
      std::fwrite(text.data(), 1, text.size(), out);
      std::fflush(out);
    }
  }
  if (options.json) {
    std::string json;
    // One run prints its bare record, several the RunsJson form. The choice follows the number
    // asked for, not the number completed.
    if (options.runs == 1) {
      if (!records.empty()) json = records.front().json + "\n";
    } else if (!records.empty()) {
      json = RunsJson(records);
    }
    std::fwrite(json.data(), 1, json.size(), out);
  } else if (options.runs > 1 && !records.empty()) {
    std::string text = SummaryText(records);
    std::fwrite(text.data(), 1, text.size(), out);
  }
  std::fflush(out);
  return failed ? 1 : 0;
}

}  // namespace k5
