// The time of day as the old platform gave it: the fraction of a day since local
// midnight with millisecond resolution (restarts at 0 at midnight), plus the
// user's date and time texts. Replaceable so that tests can cross midnight.
#pragma once

#include <string>

namespace k5 {

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  // 0 <= t < 1, in whole milliseconds (one millisecond is 1/86,400,000).
  virtual long double TimeOfDay() = 0;
  // The date in the user's short date format and the time in the user's long
  // time format, as CP932 bytes.
  virtual std::string ShortDateText() = 0;
  virtual std::string LongTimeText() = 0;
};

// The system clock in the local time zone. The texts follow the C library's
// locale; the Qt front end replaces them with the user's regional formats.
class SystemTimeSource : public TimeSource {
 public:
  long double TimeOfDay() override;
  std::string ShortDateText() override;
  std::string LongTimeText() override;
};

// Day fraction for a local time of day; used by both the system clock and tests.
long double DayFraction(int hour, int minute, int second, int millisecond);

}  // namespace k5
