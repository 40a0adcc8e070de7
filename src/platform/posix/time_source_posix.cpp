/*
 * Turns the system clock into local time, as a fraction of the day or as CP932 text. LocalNow
 * takes seconds and milliseconds from one reading, so they belong to the same instant.
 */
#include "platform/time_source.h"

#include <ctime>

#include "platform/cp932.h"

namespace k5 {

long double DayFraction(int hour, int minute, int second, int millisecond) {
  // 06:00:00.000 gives 21,600,000 ms, which over 86,400,000 is 0.25.
  long ms = ((hour * 60L + minute) * 60L + second) * 1000L + millisecond;
  return static_cast<long double>(ms) / 86400000.0L;
}

namespace {
std::tm LocalNow(long* millisecond) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  if (millisecond) *millisecond = ts.tv_nsec / 1000000;
  return tm;
}

std::string Format(const char* format) {
  std::tm tm = LocalNow(nullptr);
  char text[128];
  // strftime returns 0 when the text does not fit, and the result is then empty.
  size_t n = std::strftime(text, sizeof text, format, &tm);
  return ToCp932(std::string(text, n));
}
}  // namespace

long double SystemTimeSource::TimeOfDay() {
  long ms = 0;
  std::tm tm = LocalNow(&ms);
  // A leap second (tm_sec 60) would give t = 1; keep 0 <= t < 1.
  int sec = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  return DayFraction(tm.tm_hour, tm.tm_min, sec, static_cast<int>(ms));
}

std::string SystemTimeSource::ShortDateText() { return Format("%x"); }
std::string SystemTimeSource::LongTimeText() { return Format("%X"); }

}  // namespace k5
