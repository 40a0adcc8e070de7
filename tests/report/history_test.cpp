/*
 * Exercises the way from a report's text to its history: SplitLines cuts the text, ParseHistory
 * turns lines into runs and counts those it can't place, and HistoryTable and HistoryJson write
 * the result out. Whole reports come from fixture files through ReadHistory, while odd cases are
 * passed to the parser as lines. Runs are compared through ExpectRuns, in which NAN and nullopt
 * mean that the report gave nothing.
 */
#include "report/history.h"
#include "report/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "support/test_paths.h"

namespace k5 {
namespace {

const std::string kFixtures = std::string(test::kFixtures) + "/history/";

// What one run must read as; NAN stands for "no figure".
struct Expected {
  std::optional<std::string> stamp;
  double passes[5];
  double total, fps;
  std::optional<std::string> clock;
  // The first (newest) run's total over this run's: 60 / 75 = 0.8 and 60 / 48 = 1.25, so a figure
  // above 1 marks a run quicker than the newest.
  double ratio;
};

// NAN equals nothing, itself included, so it is tested with isnan and turned into "must be empty".
// The ASSERT keeps an empty optional from being read; it leaves this helper only, and the caller's
// other checks go on.
void ExpectFigure(const std::optional<double>& got, double want, const std::string& what) {
  if (std::isnan(want)) {
    EXPECT_FALSE(got.has_value()) << what;
  } else {
    ASSERT_TRUE(got.has_value()) << what;
    EXPECT_DOUBLE_EQ(*got, want) << what;
  }
}

void ExpectRuns(const History& h, const std::vector<Expected>& want) {
  // Must stop here on a mismatch, since the loop indexes h.runs by the length of want.
  ASSERT_EQ(h.runs.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const HistoryRun& r = h.runs[i];
    const Expected& w = want[i];
    // Failures are reported at the helpers' lines, so the text has to say which run and figure was
    // wrong.
    std::string at = "run " + std::to_string(i);
    EXPECT_EQ(r.run_stamp, w.stamp) << at;
    for (int p = 0; p < 5; ++p)
      ExpectFigure(r.passes[p].value, w.passes[p], at + " pass " + std::to_string(p + 1));
    ExpectFigure(r.total.value, w.total, at + " total");
    ExpectFigure(r.fps.value, w.fps, at + " fps");
    EXPECT_EQ(r.clock, w.clock) << at;
    ExpectFigure(r.ratio, w.ratio, at + " ratio");
  }
}

TEST(History, ReadsEveryRunOfAReportNewestFirst) {
  History h = ReadHistory(kFixtures + "three_runs.txt");
  EXPECT_EQ(h.skipped_lines, 0);
  ExpectRuns(h, {
      {"2026/12/15 4:29:17", {11.52, 13.07, 6.83, 9.41, 19.17}, 60, 35.76, "2.3945G", 1.0},
      {"2026/12/14 23:05:09", {14.4, 16.33, 8.53, 11.76, 23.98}, 75, 28.61, "2.3945G", 0.8},
      {"2026年12月13日 8:00:00", {9.21, 10.45, 5.46, 7.53, 15.35}, 48, 44.7, "448.27M", 1.25},
  });
}

TEST(History, DamagedReportKeepsWhatCanBeReadAndCountsTheRest) {
  // Two junk lines before the first run, one between runs, one stray line in a
  // run's head; a value row cut inside Pass III, one cut inside FPS; the file
  // ends in the middle of the last run's block without a line end.
  History h = ReadHistory(kFixtures + "damaged.txt");
  // Two lines before the first run, one between runs and one in a head make 4. The cut value rows
  // are not counted, as the figures before the cut are still used.
  EXPECT_EQ(h.skipped_lines, 4);
  // The total stands on a line of its own, so the run cut inside Pass III still has 75 and its
  // ratio. The tab and the escape character in the first stamp are kept as read; only the output
  // functions replace or escape them.
  ExpectRuns(h, {
      {"tab\there \"quoted\" \\ \x1b end", {11.52, 13.07, 6.83, 9.41, 19.17}, 60, 35.76,
       "2.3945G", 1.0},
      {"2026/12/14 23:05:09", {14.4, 16.33, NAN, NAN, NAN}, 75, NAN, "2.3945G", 0.8},
      {"2026年12月13日 8:00:00", {9.21, 10.45, 5.46, 7.53, 15.35}, 48, NAN, "448.27M", 1.25},
  });
}

TEST(History, OddBlocks) {
  const std::string head = "[[[ KAVRO5 RESULT ]]]";
  // In CP932 each Roman numeral takes two bytes, so the labels end where the figures below them
  // do: at byte 8, then every 9 bytes.
  const std::string labels = ToCp932(" Pass Ⅰ  Pass Ⅱ  Pass Ⅲ  Pass Ⅳ  Pass Ⅴ (  FPS  )");
  // Figures sit in fixed columns, 8 wide, then 9, with 7 inside the brackets. The same figures
  // with single blanks, as in a case below, are not read as a row.
  const std::string row = "    1.25        2        3        4        5 (    0.5)";
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    // Blank lines don't count: the junk case passes three lines and expects 2.
    int skipped;
    // A bad figure empties its own place only: "1.25x" and "inf" are lost while 2 to 5 stay. A
    // newest total of 0 leaves every ratio empty, even that of the 8-second run, where 0 / 8 could
    // be worked out.
    std::vector<Expected> runs;
  } cases[] = {
      {"empty file", {}, 0, {}},
      {"junk only", {std::string("\x00\x01", 2), "KAVRO5", ""}, 2, {}},
      {"a lone first line is a run without figures",
       {head}, 0, {{std::nullopt, {NAN, NAN, NAN, NAN, NAN}, NAN, NAN, std::nullopt, NAN}}},
      {"newest run without a total: no ratios",
       {head, labels, row, head, "      10 Sec."}, 0,
       {{std::nullopt, {1.25, 2, 3, 4, 5}, NAN, 0.5, std::nullopt, NAN},
        {std::nullopt, {NAN, NAN, NAN, NAN, NAN}, 10, NAN, std::nullopt, NAN}}},
      {"a zero total has no ratio", {head, "       0 Sec.", head, "       8 Sec."}, 0,
       {{std::nullopt, {NAN, NAN, NAN, NAN, NAN}, 0, NAN, std::nullopt, NAN},
        {std::nullopt, {NAN, NAN, NAN, NAN, NAN}, 8, NAN, std::nullopt, NAN}}},
      {"figures that are no numbers, a row out of its layout",
       {head, "     abc Sec.", labels, "   1.25x        2        3        4        5 (    inf)",
        labels, "1.25 2 3 4 5 (0.5)"}, 2,
       {{std::nullopt, {NAN, 2, 3, 4, 5}, NAN, NAN, std::nullopt, NAN}}},
      {"labels lost their row: the block goes on",
       {head, labels, "[SYSTEM INFORMATION]", "# CPU          : GenuineIntel(2.5GHz)",
        "# CPU          : ignored second line(1:1GHz)", "junk", std::string(60, '-'), "x"},
       2, {{std::nullopt, {NAN, NAN, NAN, NAN, NAN}, NAN, NAN, "2.5G", NAN}}},
      {"a CPU line without a clock", {head, "[SYSTEM INFORMATION]", "# CPU          : ????"},
       0, {{std::nullopt, {NAN, NAN, NAN, NAN, NAN}, NAN, NAN, std::nullopt, NAN}}},
  };
  for (const Case& c : cases) {
    // The comparisons happen in shared helpers, so the trace is what names the failing case.
    SCOPED_TRACE(c.what);
    History h = ParseHistory(c.lines);
    EXPECT_EQ(h.skipped_lines, c.skipped);
    ExpectRuns(h, c.runs);
  }
}

TEST(History, CpuAndSystemLinesAreKept) {
  const std::string head = "[[[ KAVRO5 RESULT ]]]";
  // The first CPU line and the first system line win over later ones. The system text loses its
  // trailing blank, and the CPU text keeps its brackets and clock.
  History h = ParseHistory({head, "[SYSTEM INFORMATION]", "# CPU          : GenuineIntel(6/5/2:2.5GHz)",
                            "# CPU          : second(1GHz)", "#  Debian GNU/Linux 12 (bookworm) Version 6.1 ",
                            "#  later", std::string(60, '-'), head, "[SYSTEM INFORMATION]", "#  "});
  ASSERT_EQ(h.runs.size(), 2u);
  EXPECT_EQ(h.runs[0].cpu, "GenuineIntel(6/5/2:2.5GHz)");
  EXPECT_EQ(h.runs[0].os, "Debian GNU/Linux 12 (bookworm) Version 6.1");
  EXPECT_EQ(h.runs[1].cpu, std::nullopt);
  EXPECT_EQ(h.runs[1].os, std::nullopt);  // an empty system line names nothing
}

TEST(History, ReportBlocksRunFromTheHeadToTheClosingLine) {
  const std::string head = "[[[ KAVRO5 RESULT ]]]", end(60, '-');
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::vector<std::string>> blocks;
  } cases[] = {
      {"nothing", {"a", "", "b"}, {}},
      {"text around one block", {"before", head, "x", end, "after"}, {{head, "x", end}}},
      {"no closing line: to the next head", {head, "x", head, "y"}, {{head, "x"}, {head, "y"}}},
      {"no closing line: to the end", {"a", head, "x", ""}, {{head, "x", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The comparison is exact: lines outside a block are dropped, but a blank line inside an
    // unclosed one has to stay.
    EXPECT_EQ(ReportBlocks(c.lines), c.blocks);
  }
}

TEST(History, SplitLinesTakesEveryLineEnd) {
  // "\r\n" is one line end, and a lone "\r" or "\n" is one as well. In "a\r\r\nb" the first "\r"
  // ends "a" and the "\r\n" ends an empty line. An end at the very end of the text starts no
  // further line.
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"\r\n\n", {"", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(History, TableShowsTheReportsFiguresAndTheRatio) {
  // The first column is as wide as the longest stamp, here 25. Kanji take two places each, so the
  // last stamp fills 14 + 1 + 7 = 22 and gets 3 blanks. Control characters print as "?", missing
  // figures as "-".
  EXPECT_EQ(HistoryTable(ReadHistory(kFixtures + "damaged.txt")),
            "Date and time               Pass I  Pass II Pass III  Pass IV   Pass V    Total"
            "     FPS  Clock    Ratio\n"
            "tab?here \"quoted\" \\ ? end    11.52    13.07     6.83     9.41    19.17       60"
            "   35.76  2.3945G  1.000\n"
            "2026/12/14 23:05:09           14.4    16.33        -        -        -       75"
            "       -  2.3945G  0.800\n"
            "2026年12月13日 8:00:00        9.21    10.45     5.46     7.53    15.35       48"
            "       -  448.27M  1.250\n");
  // Without runs the header still appears, its first column as wide as its own title.
  EXPECT_EQ(HistoryTable(History{}),
            "Date and time   Pass I  Pass II Pass III  Pass IV   Pass V    Total     FPS  Clock"
            "  Ratio\n");
}

TEST(History, JsonStringsAreEscaped) {
  // Characters below 0x20 must be escaped, while 0x7f and UTF-8 text pass through unchanged. The
  // explicit length 4 keeps the leading NUL from ending the string.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t", "\"\\n\\r\\t\""},
      {std::string("\x00\x01\x1b\x1f", 4), "\"\\u0000\\u0001\\u001b\\u001f\""},
      {"年 \x7f", "\"年 \x7f\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(JsonString(in), out);
  EXPECT_EQ(HistoryJson(History{}), "{\"schema\": 1, \"skipped_lines\": 0, \"runs\": []}\n");
}

TEST(History, MissingFileIsAnError) {
  // An empty report reads as no runs, so a file that can't be opened has to throw to be told apart
  // from it.
  EXPECT_THROW(ReadHistory(kFixtures + "no_such_report.txt"), IoError);
}

}  // namespace
}  // namespace k5
