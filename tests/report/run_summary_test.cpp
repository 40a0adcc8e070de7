#include "report/run_summary.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/cp932.h"
#include "report/json.h"

namespace k5 {
namespace {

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
    a.seconds[i] = 1;
    b.seconds[i] = 3;
  }
  a.total = 5;
  b.total = 15;
  a.fps = 10;
  b.fps = 30;
  std::string j = RunsJson({a, b});
  for (const char* key : {"\"pass1\": {\"median\": 2, \"min\": 1, \"max\": 3",
                          "\"total\": {\"median\": 10, \"min\": 5, \"max\": 15",
                          "\"fps\": {\"median\": 20", "{\"n\": 1},\n{\"n\": 2}"})
    EXPECT_NE(j.find(key), std::string::npos) << key << "\n" << j;
}

}  // namespace
}  // namespace k5
