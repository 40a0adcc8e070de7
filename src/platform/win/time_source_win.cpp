// The local time from the system clock, and the date and time in the user's
// regional formats (short date, long time).
#include <windows.h>

#include "platform/cp932.h"
#include "platform/time_source.h"
#include "platform/win/wide.h"

namespace k5 {

long double DayFraction(int hour, int minute, int second, int millisecond) {
  long ms = ((hour * 60L + minute) * 60L + second) * 1000L + millisecond;
  return static_cast<long double>(ms) / 86400000.0L;
}

long double SystemTimeSource::TimeOfDay() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  int sec = t.wSecond > 59 ? 59 : t.wSecond;
  return DayFraction(t.wHour, t.wMinute, sec, t.wMilliseconds);
}

std::string SystemTimeSource::ShortDateText() {
  wchar_t text[128];
  int n = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, text, 128, nullptr);
  return n > 0 ? ToCp932(Narrow(std::wstring_view(text, static_cast<size_t>(n - 1)))) : std::string();
}

std::string SystemTimeSource::LongTimeText() {
  wchar_t text[128];
  int n = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, nullptr, nullptr, text, 128);
  return n > 0 ? ToCp932(Narrow(std::wstring_view(text, static_cast<size_t>(n - 1)))) : std::string();
}

}  // namespace k5
