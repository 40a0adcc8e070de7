/*
 * Checks how figures are turned into text and read back for the total. Numbers first become a
 * general text of at most 15 significant digits, and FMT2 and FMT4 then cut or pad that text at
 * its decimal point. SHOW_TOTAL works from the texts on display, not from the measured values, so
 * what was cut away is missing from the sum as well. The last test repeats the main cases under a
 * locale that uses a decimal comma.
 */
#include "core/formatting.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "core/views.h"
#include "platform/errors.h"
#include "platform/time_source.h"
#include "support/fake_main_view.h"
#include "support/temp_dir.h"

namespace k5 {
namespace {

struct FormatCase {
  double value;
  const char* fmt2;
  const char* fmt4;
};

// The cut counts characters after the point, not digits. 0.000015 is "1.5E-5" as general text, so
// two characters leave "1.5E" and four keep it whole. "5E-5" has no point and gets one with zeros
// behind it.
TEST(Formatting, Fmt2AndFmt4CutNeverRound) {
  const FormatCase cases[] = {
      {0, "0.00", "0.0000"},
      {5, "5.00", "5.0000"},
      {2.999, "2.99", "2.9990"},
      {12.345, "12.34", "12.3450"},
      {-1.239, "-1.23", "-1.2390"},
      {0.999, "0.99", "0.9990"},
      {0.9999999999999999, "1.00", "1.0000"},  // 15 significant digits round it up first
      {-0.5, "-0.50", "-0.5000"},
      {0.7, "0.70", "0.7000"},
      {2.39417, "2.39", "2.3941"},
      {0.05, "0.05", "0.0500"},
      {0.0001, "0.00", "0.0001"},
      {0.00005, "5E-5.00", "5E-5.0000"},  // scientific form, then the same cut
      {0.000015, "1.5E", "1.5E-5"},
      {1234.5, "1234.50", "1234.5000"},
      {1200, "1200.00", "1200.0000"},
      {1e15, "1E15.00", "1E15.0000"},
      {123456789012345.0, "123456789012345.00", "123456789012345.0000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FMT2(c.value), c.fmt2) << c.value;
    EXPECT_EQ(FMT4(c.value), c.fmt4) << c.value;
  }
}

// Plain notation reaches up to 999999999999999; 1e15 already turns scientific, as does 0.00005 at
// the small end.
TEST(Formatting, GeneralNumberText) {
  EXPECT_EQ(GeneralNumberText(0), "0");
  EXPECT_EQ(GeneralNumberText(0.00005), "5E-5");
  EXPECT_EQ(GeneralNumberText(0.000015), "1.5E-5");
  EXPECT_EQ(GeneralNumberText(1e15), "1E15");
  EXPECT_EQ(GeneralNumberText(999999999999999.0), "999999999999999");
  EXPECT_EQ(GeneralNumberText(-1234.5), "-1234.5");
  EXPECT_EQ(GeneralNumberText(1.0 / 3), "0.333333333333333");
}

long double Day(int h, int m, int s, int ms = 0) { return DayFraction(h, m, s, ms); }

// Differences are in days and are divided by 1.1574E-5, slightly less than a second, so long spans
// read a little high. A negative difference gets a day added before the division: 23:59:59.8 to
// 0:00:00.1 gives 0.30.
TEST(Formatting, SecondsText) {
  struct Case {
    long double from, to;
    const char* text;
  } cases[] = {
      {Day(10, 0, 0), Day(10, 0, 0), "0.00"},
      {Day(10, 0, 0), Day(10, 1, 40), "100.00"},
      {Day(10, 0, 0), Day(10, 33, 20), "2000.01"},  // the 1.1574E-5 divisor: 2000.0128
      {Day(23, 59, 50), Day(0, 0, 10), "20.00"},    // midnight: 20.0001, not 19.44
      {Day(23, 59, 59, 800), Day(0, 0, 0, 100), "0.30"},  // not -0.25
      {Day(23, 59, 59), Day(0, 1, 40), "101.00"},
      {Day(12, 0, 0), Day(12, 0, 1, 239), "1.23"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SECONDS_TEXT(static_cast<double>(c.to - c.from)), c.text);
  }
}

TEST(Formatting, ShowTotalSumsTheShownTexts) {
  test::FakeMainView view;
  view.texts = {{Control::TIME1, "1.23"}, {Control::TIME2, "1.23"}, {Control::TIME3, "0.00"},
                {Control::TIME4, ""},     {Control::TIME5, "10.5"},  {Control::FPS, "99.00"}};
  // 1.23 + 1.23 + 0.00 + 10.5 is 12.96; the empty TIME4 counts as zero.
  SHOW_TOTAL(view);
  EXPECT_EQ(view.texts[Control::TIMEALL], "12.96");  // FPS is not part of the total
  EXPECT_EQ(view.repaints, 1);

  for (Control c : {Control::TIME1, Control::TIME2, Control::TIME3, Control::TIME4, Control::TIME5})
    view.texts[c] = "0.00";
  SHOW_TOTAL(view);
  EXPECT_EQ(view.texts[Control::TIMEALL], "0.00");
}

TEST(Formatting, ShowTotalRejectsANonNumber) {
  test::FakeMainView view;
  view.texts = {{Control::TIME1, "1.00"}, {Control::TIME2, "abc"}};
  view.texts[Control::TIMEALL] = "7.00";
  // The error comes before the total is written, so the old 7.00 stays on show.
  EXPECT_THROW(SHOW_TOTAL(view), ConversionError);
  EXPECT_EQ(view.texts[Control::TIMEALL], "7.00");
  // "5E-5.00" is what FMT2 makes of 0.00005, so that text cannot be read back as a number.
  for (const char* bad : {"1.2.3", "1,5", "--1", "nan", "inf", " ", "5E-5.00"}) {
    EXPECT_THROW(ParseShownNumber(bad), ConversionError) << bad;
  }
}

}  // namespace
}  // namespace k5

namespace k5 {
namespace {

// Qt sets the C library's locale from the environment; under a locale with a
// decimal comma the figures must still be written and read with ".".
TEST(Formatting, FiguresIgnoreADecimalCommaLocale) {
#ifdef _WIN32
  GTEST_SKIP() << "builds its comma locale with glibc's localedef";
#else
  test::TempDir dir;
  const std::string path = dir.path().string();
  // The locale is compiled into the temporary folder, so the test does not depend on the locales
  // installed on the machine.
  if (std::system(("localedef -i de_DE -f UTF-8 " + path + "/de_DE.UTF-8 >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no de_DE locale source to build a comma locale from";
  const char* old_path = std::getenv("LOCPATH");
  // Copied now, because the setenv below may invalidate the pointer from getenv.
  std::string saved_path = old_path ? old_path : "";
  setenv("LOCPATH", path.c_str(), 1);
  // A null locale only asks for the current one. The copy is needed since a later setlocale may
  // overwrite the returned string.
  std::string before = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  char probe[16];
  // Shows that the C library really writes a comma now; without that the checks below would prove
  // nothing.
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5") << "the locale did not take";

  EXPECT_EQ(FMT2(12.345), "12.34");
  EXPECT_EQ(FMT4(2.39417), "2.3941");
  EXPECT_EQ(FMT2(0.00005), "5E-5.00");
  EXPECT_EQ(ParseShownNumber("12.34"), 12.34L);
  test::FakeMainView view;
  view.texts = {{Control::TIME1, "1.23"}, {Control::TIME2, "10.50"}};
  SHOW_TOTAL(view);
  EXPECT_EQ(view.texts[Control::TIMEALL], "11.73");

  std::setlocale(LC_NUMERIC, before.c_str());
  // A variable that was not set is removed again, not left behind as an empty one.
  if (old_path) setenv("LOCPATH", saved_path.c_str(), 1); else unsetenv("LOCPATH");
#endif
}

}  // namespace
}  // namespace k5
