#include "core/formatting.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/views.h"
#include "platform/cp932.h"
#include "platform/errors.h"

namespace k5 {

std::string GeneralNumberText(double value) {
  if (value == 0 || std::isnan(value)) return "0";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Scientific with 14 decimals rounds to 15 significant digits:
  // d.dddddddddddddde±x. to_chars ignores the C locale (a decimal comma there
  // must not reach the figures).
  char text[64];
  auto done = std::to_chars(text, text + sizeof text - 1, std::fabs(value), std::chars_format::scientific, 14);
  *done.ptr = '\0';
  std::string mantissa;
  const char* p = text;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') mantissa += *p;
  int exp10 = std::atoi(p + 1);
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  const int k = static_cast<int>(mantissa.size());
  const int e = exp10 + 1;  // magnitude = 0.d1...dk x 10^e

  std::string out = value < 0 ? "-" : "";
  if (e > 15 || e < -3) {
    out += mantissa[0];
    if (k > 1) out += "." + mantissa.substr(1);
    out += "E";
    if (e - 1 < 0) out += "-";
    out += std::to_string(std::abs(e - 1));
  } else if (e <= 0) {
    out += "0." + std::string(-e, '0') + mantissa;
  } else {
    if (k <= e) {
      out += mantissa + std::string(e - k, '0');
    } else {
      out += mantissa.substr(0, e) + "." + mantissa.substr(e);
    }
  }
  return out;
}

namespace {
std::string Cut(double value, int decimals) {
  std::string s = GeneralNumberText(value);
  if (s.find('.') == std::string::npos) s += '.';
  s += std::string(decimals + 1, '0');
  size_t dot = s.find('.');
  return s.substr(0, dot + 1 + decimals);
}
}  // namespace

std::string FMT2(double value) { return Cut(value, 2); }
std::string FMT4(double value) { return Cut(value, 4); }

std::string SECONDS_TEXT(double difference) {
  // The old divisor: 1.1574E-5 rather than 1/86400, so figures come out about
  // 6.4 parts per million above the exact seconds.
  // A pass across midnight gets its day back before the division: adding 86400
  // after it would lose the divisor's 0.553 s per day.
  static const long double kDivisor = 0.000011574L;
  long double days = difference;
  if (days < 0) days += 1.0L;
  return FMT2(static_cast<double>(days / kDivisor));
}

long double ParseShownNumber(const std::string& text) {
  // Leading and trailing blanks are tolerated, as the old conversion did.
  std::string_view v(text);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  std::string trimmed(v);
  bool plain = !trimmed.empty();
  for (char c : trimmed) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
          c == 'E' || c == 'e'))
      plain = false;
  }
  // from_chars reads "." whatever the C locale says, as the figures are written.
  long double value = 0;
  const char* first = trimmed.c_str();
  const char* last = first + trimmed.size();
  if (plain && *first == '+') ++first;
  auto parsed = std::from_chars(first, last, value);
  if (!plain || parsed.ec != std::errc() || parsed.ptr != last) throw ConversionError(ToUtf8(text));
  return value;
}

void SHOW_TOTAL(MainView& view) {
  long double total = 0;
  for (Control c : {Control::TIME1, Control::TIME2, Control::TIME3, Control::TIME4, Control::TIME5}) {
    std::string text = view.Text(c);
    if (!text.empty()) total += ParseShownNumber(text);
  }
  view.SetText(Control::TIMEALL, FMT2(static_cast<double>(total)));
  view.RepaintNow();
}

}  // namespace k5
