// Whole reports as fixed bytes: one run, then a second run above it, written
// for the small machine of fake_system.h. The expected files live in
// fixtures/reports/ (CP932, CR LF), one place to change when the layout does.
#include <gtest/gtest.h>

#include <string>

#include "report/history.h"
#include "report/reports.h"
#include "../support/report_fakes.h"
#include "support/test_paths.h"

namespace k5 {
namespace {

using test::ReadFile;
using test::ReportRig;
using test::TempDir;

std::string Expected(const std::string& name) {
  return ReadFile(std::string(test::kFixtures) + "/reports/" + name);
}

TEST(ReportBytes, OneRunThenTwo) {
  TempDir folder;
  ReportRig rig;
  WRITE_REPORTS(rig.program);
  EXPECT_EQ(ReadFile(kTextReport), Expected("one_run.txt"));
  EXPECT_EQ(ReadFile(kHtmlReport), Expected("one_run.htm"));

  rig.SetFigures({"1.00", "2.00", "3.00", "4.00", "5.00", "15.00", "99.99"});
  rig.time.date = "2026/12/16";
  rig.time.time = "9:00:01";
  rig.program.state.CLOCK_TEXT = "2.3945G";
  WRITE_REPORTS(rig.program);
  EXPECT_EQ(ReadFile(kTextReport), Expected("two_runs.txt"));
}

// What the report writer wrote, --history reads back: two runs, newest first,
// with their figures, stamps and clock texts, and no line it cannot place.
TEST(ReportBytes, TwoWrittenRunsReadBackByHistory) {
  TempDir folder;
  ReportRig rig;
  WRITE_REPORTS(rig.program);
  rig.SetFigures({"1.00", "2.00", "3.00", "4.00", "5.00", "15.00", "99.99"});
  rig.time.date = "2026/12/16";
  rig.time.time = "9:00:01";
  rig.program.state.CLOCK_TEXT = "2.3945G";
  WRITE_REPORTS(rig.program);

  const History history = ReadHistory(kTextReport);
  EXPECT_EQ(history.skipped_lines, 0);
  ASSERT_EQ(history.runs.size(), 2u);
  struct Expected {
    const char* stamp;
    const char* passes[5];
    const char* total;
    const char* fps;
    const char* clock;
    double ratio;
  } const expected[] = {
      {"2026/12/16 9:00:01", {"1.00", "2.00", "3.00", "4.00", "5.00"}, "15.00", "99.99", "2.3945G", 1.0},
      {"2026/12/15 4:31:48", {"12.34", "5.67", "0.89", "101.25", "33.00"}, "153.15", "39.65", "448.27M", 15.0 / 153.15},
  };
  for (size_t i = 0; i < 2; ++i) {
    const HistoryRun& run = history.runs[i];
    const Expected& e = expected[i];
    EXPECT_EQ(run.run_stamp.value_or("none"), e.stamp);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(run.passes[k].text, e.passes[k]) << "run " << i << " pass " << k + 1;
    EXPECT_EQ(run.total.text, e.total);
    EXPECT_EQ(run.fps.text, e.fps);
    EXPECT_EQ(run.clock.value_or("none"), e.clock);
    EXPECT_DOUBLE_EQ(run.ratio.value_or(-1), e.ratio);
  }
}

// The one report written from this machine's own /proc, /sys and pci.ids.
TEST(ReportBytes, LiveMachineSmoke) {
  TempDir folder;
  ReportRig rig;
  rig.program.system = nullptr;
  WRITE_REPORTS(rig.program);
  const auto lines = test::CrLfLines(ReadFile(kTextReport));
  ASSERT_GT(lines.size(), 12u);
  EXPECT_EQ(lines[9], "[SYSTEM INFORMATION]");
  EXPECT_EQ(lines[lines.size() - 2], std::string(60, '-'));
  bool cpu_line = false, folder_line = false;
  for (const auto& line : lines) {
    cpu_line |= line.rfind("# CPU          : ", 0) == 0;
    folder_line |= line == "# Current Dir  : " + folder.path().string();
  }
  EXPECT_TRUE(cpu_line);
  EXPECT_TRUE(folder_line);
}

}  // namespace
}  // namespace k5
