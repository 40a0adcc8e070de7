/*
 * Checks the way from a finished run to its summaries. RecordRun turns the Program's state,
 * statistics and on-screen texts into a RunRecord that holds a JSON text and plain numbers;
 * RunsJson and SummaryText then condense a list of such records through the same kind of
 * statistics. The helpers for statistics, system lines and JSON values are tested on their own
 * first, so that a failure in the long fixed texts is easier to place.
 */
#include "report/run_summary.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/program.h"
#include "platform/cp932.h"
#include "report/json.h"
#include "support/fake_main_view.h"

namespace k5 {
namespace {

// cv is the sample standard deviation, with n - 1, over the mean. For 10, 12, 14, 16 the mean is
// 13 and the squared deviations are 9 + 1 + 1 + 9 = 20, so cv = sqrt(20 / 3) / 13; the median is
// (12 + 14) / 2 = 13. No value at all gives zeros, and a single value gives cv 0, where n - 1
// would otherwise divide by zero.
TEST(RunSummary, StatisticsOnKnownInputs) {
  struct Case {
    std::vector<double> values;
    double median, min, max, cv;
  } cases[] = {
      {{}, 0, 0, 0, 0},
      {{4}, 4, 4, 4, 0},
      {{3, 1, 2}, 2, 1, 3, 0.5},            // sd 1 over mean 2
      {{10, 12, 14, 16}, 13, 10, 16, std::sqrt(20.0 / 3) / 13},
      {{0, 0}, 0, 0, 0, 0},                 // no division by a zero mean
  };
  for (const auto& c : cases) {
    Statistics s = Summarise(c.values);
    EXPECT_DOUBLE_EQ(s.median, c.median);
    EXPECT_DOUBLE_EQ(s.min, c.min);
    EXPECT_DOUBLE_EQ(s.max, c.max);
    EXPECT_NEAR(s.cv, c.cv, 1e-12);
  }
}

// Only the lines between the heading and the first row of 60 dashes count, so older runs further
// down stay out. The report is CP932 while the result is UTF-8, as JSON needs.
TEST(RunSummary, SysinfoLinesOfATextReport) {
  std::string report = ToCp932(
      "[[[ KAVRO5 RESULT ]]]\r\n\r\n[SYSTEM INFORMATION]\r\n# CPU          : x\r\n"
      "DISPLAY---: ディスプレイ\r\n" + std::string(60, '-') + "\r\n\r\nolder run\r\n");
  std::vector<std::string> lines = SysinfoLines(report);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "# CPU          : x");
  EXPECT_EQ(lines[1], "DISPLAY---: ディスプレイ");
}

TEST(Json, StringsAndNumbers) {
  EXPECT_EQ(JsonString("a\"b\\c\n\x01 ア"), "\"a\\\"b\\\\c\\n\\u0001 ア\"");
  EXPECT_EQ(JsonNumber(2600.01), "2600.01");
  EXPECT_EQ(JsonNumber(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(JsonNumber(NAN), "null");
  EXPECT_EQ(JsonNumber(12), "12");
}

TEST(RunSummary, RunsJsonSummarisesEveryPass) {
  RunRecord a, b;
  a.json = "{\"n\": 1}";
  b.json = "{\"n\": 2}";
  for (int i = 0; i < 6; ++i) {
    // Five passes of 1 second make the total of 5, and of 3 seconds the total of 15; the sixth
    // entry is the FPS phase and is not part of it.
    a.seconds[i] = 1;
    b.seconds[i] = 3;
  }
  a.total = 5;
  b.total = 15;
  a.fps = 10;
  b.fps = 30;
  std::string j = RunsJson({a, b});
  // With two runs the median is the mean of both: (1 + 3) / 2 = 2, (5 + 15) / 2 = 10, (10 + 30) /
  // 2 = 20. The last key shows that each record's JSON goes in unchanged, joined by a comma and a
  // line feed.
  for (const char* key : {"\"pass1\": {\"median\": 2, \"min\": 1, \"max\": 3",
                          "\"total\": {\"median\": 10, \"min\": 5, \"max\": 15",
                          "\"fps\": {\"median\": 20", "{\"n\": 1},\n{\"n\": 2}"})
    EXPECT_NE(j.find(key), std::string::npos) << key << "\n" << j;
}

// One run's record and the two-run summary, as fixed texts.
TEST(RunSummary, RecordAndSummaryAsFixedTexts) {
  test::FakeMainView main;
  const Control order[] = {Control::TIME1, Control::TIME2, Control::TIME3, Control::TIME4,
                           Control::TIME5, Control::TIMEALL, Control::FPS};
  // Stands in the same order as `order`. These texts differ on purpose from the measured seconds
  // below, which shows which source each field of the record uses.
  const char* shown[] = {"12.34", "5.50", "0.75", "100.12", "33.00", "151.71", "39.65"};
  for (int i = 0; i < 7; ++i) main.texts[order[i]] = shown[i];
  Program p;
  p.main = &main;
  p.uncached = true;
  p.state.RUN_STAMP = "2026/12/15 4:31:48";
  p.state.CLOCK_TEXT = "2.3945G";
  p.state.CLOCK_MHZ = 2394.5;
  p.state.IMAGE_COUNT = 1027;
  p.stats.bytes_written = 1027ull * 874854;
  p.stats.bytes_read = 2000ull * 874854;
  const uint16_t squares[6] = {721, 1065, 1171, 948, 4500, 2264};
  for (int i = 0; i < 6; ++i) p.stats.pass3_squares[i] = squares[i];
  p.stats.pass4_squares = 2264;
  // Multiples of 1/8 are exact in binary, so sums and printed digits carry no rounding error.
  const double seconds[6] = {12.5, 5.5, 0.75, 100.25, 33, 25.875};
  for (int i = 0; i < 6; ++i) p.stats.seconds[i] = seconds[i];
  p.state.CLIP_TEXT = "[[[ KAVRO5 RESULT ]]]\r\n\r\n[SYSTEM INFORMATION]\r\n# CPU          : GenuineIntel\r\n"
                      "Monitor---: \x83\x76\x83\x89\x83\x4F\r\n" + std::string(60, '-') + "\r\n\r\n";

  const RunRecord a = RecordRun(p);
  EXPECT_EQ(a.json,
            "{\"schema\": 1, \"version\": \"" KAVRO5_VERSION "\", \"run_stamp\": \"2026/12/15 4:31:48\", \"uncached\": true,\n"
            " \"readouts\": {\"TIME1\": \"12.34\", \"TIME2\": \"5.50\", \"TIME3\": \"0.75\", \"TIME4\": \"100.12\", "
            "\"TIME5\": \"33.00\", \"TIMEALL\": \"151.71\", \"FPS\": \"39.65\"},\n"
            " \"seconds\": {\"pass1\": 12.5, \"pass2\": 5.5, \"pass3\": 0.75, \"pass4\": 100.25, \"pass5\": 33, "
            "\"fps_phase\": 25.875},\n"
            " \"images\": 1027, \"bytes_written\": 898475058, \"bytes_read\": 1749708000,\n"
            " \"squares\": {\"pass3\": [721, 1065, 1171, 948, 4500, 2264], \"pass4\": 2264},\n"
            " \"clock\": {\"text\": \"2.3945G\", \"mhz\": 2394.5},\n"
            " \"sysinfo\": [\n  \"# CPU          : GenuineIntel\",\n  \"Monitor---: プラグ\"]}");
  // The total is the sum of the five measured passes, 12.5 + 5.5 + 0.75 + 100.25 + 33 = 152, not
  // the readout 151.71. The fps, by contrast, is the number shown in the readout.
  EXPECT_DOUBLE_EQ(a.total, 152);
  EXPECT_DOUBLE_EQ(a.fps, 39.65);

  RunRecord b = a;
  // For a pair x and 2x the deviation is x / sqrt(2) and the mean 1.5x, so cv is 47.14% in every
  // row of seconds. The fps pair 39.65 and 19.5 is no such pair and gives 14.248 / 29.575 =
  // 48.18%.
  for (int i = 0; i < 6; ++i) b.seconds[i] = a.seconds[i] * 2;
  b.total = a.total * 2;
  b.fps = 19.5;
  EXPECT_EQ(SummaryText({a, b}),
            "Summary of 2 runs (seconds; fps in images per second)\n"
            "            median        min        max      cv\n"
            "pass1        18.750     12.500     25.000  47.14%\n"
            "pass2         8.250      5.500     11.000  47.14%\n"
            "pass3         1.125      0.750      1.500  47.14%\n"
            "pass4       150.375    100.250    200.500  47.14%\n"
            "pass5        49.500     33.000     66.000  47.14%\n"
            "total       228.000    152.000    304.000  47.14%\n"
            "fps          29.575     19.500     39.650  48.18%\n");
}

}  // namespace
}  // namespace k5
