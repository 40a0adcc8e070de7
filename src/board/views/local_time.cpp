// The zone the pages show times in, and a stored UTC time in that zone: read by
// hand with each thread's offsets kept, as an export converts a time a row.
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <unordered_map>

#include "board/views/local_time.h"

namespace k5::board {

namespace {

QTimeZone& Zone() {
  // Without the zone database (no tzdata) times stay in UTC, named so.
  static QTimeZone zone = QTimeZone::isTimeZoneIdAvailable("Asia/Tokyo") ? QTimeZone("Asia/Tokyo") : QTimeZone::utc();
  return zone;
}

// Bumped when the zone changes: each thread's offsets are then read anew.
std::atomic<unsigned> zone_generation{0};

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = int64_t(yoe) + era * 400 + (m <= 2);
}

// The zone's offset from UTC at a moment. Asking the zone costs more than the
// rest of a ranking row, so each thread keeps the offsets it has seen, by the
// quarter hour (zones change their offset only on such boundaries).
int OffsetAt(int64_t utc_seconds) {
  thread_local std::unordered_map<int64_t, int> offsets;
  thread_local unsigned generation = ~0u;
  if (generation != zone_generation.load(std::memory_order_acquire) || offsets.size() > 4096) {
    offsets.clear();
    generation = zone_generation.load(std::memory_order_acquire);
  }
  const int64_t quarter = utc_seconds >= 0 ? utc_seconds / 900 : (utc_seconds - 899) / 900;
  auto [it, added] = offsets.try_emplace(quarter, 0);
  if (added) it->second = Zone().offsetFromUtc(QDateTime::fromSecsSinceEpoch(quarter * 900, QTimeZone::utc()));
  return it->second;
}

}  // namespace

std::string ZoneName() { return Zone().id().toStdString(); }

bool SetTimeZone(const std::string& zone) {
  const QByteArray id = QByteArray::fromStdString(zone);
  if (!QTimeZone::isTimeZoneIdAvailable(id)) return false;
  Zone() = QTimeZone(id);
  zone_generation.fetch_add(1, std::memory_order_release);
  return true;
}

namespace {

// "YYYY-MM-DD HH:MM:SS" exactly, each field its digits: what the board stores.
// Read here without the C library's scanner, which costs more than the rest.
bool ReadPlain(const std::string& utc, int (&v)[6]) {
  static constexpr char kShape[] = "0000-00-00 00:00:00";
  if (utc.size() != sizeof kShape - 1) return false;
  for (size_t i = 0; i < utc.size(); ++i) {
    const char c = utc[i];
    if (kShape[i] == '0' ? (c < '0' || c > '9') : c != kShape[i]) return false;
  }
  auto at = [&](size_t from, size_t digits) {
    int n = 0;
    for (size_t i = from; i < from + digits; ++i) n = n * 10 + (utc[i] - '0');
    return n;
  };
  v[0] = at(0, 4), v[1] = at(5, 2), v[2] = at(8, 2), v[3] = at(11, 2), v[4] = at(14, 2), v[5] = at(17, 2);
  return true;
}

void PutDigits(char* at, unsigned n, int digits) {
  for (int i = digits - 1; i >= 0; --i, n /= 10) at[i] = char('0' + n % 10);
}

}  // namespace

std::string_view LocalTimeChars(const std::string& utc, char (&out)[64]) {
  // Read by hand and made in UTC at once: a text parsed as local time first asks
  // the C library for the machine's zone, a file lookup per row of an export.
  int v[6] = {};
  if (!ReadPlain(utc, v) &&
      (std::sscanf(utc.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6 ||
       utc.size() != 19))
    return utc;
  if (!QDate::isValid(v[0], v[1], v[2]) || !QTime::isValid(v[3], v[4], v[5])) return utc;
  const int64_t seconds = DaysFromCivil(v[0], unsigned(v[1]), unsigned(v[2])) * 86400 + v[3] * 3600 + v[4] * 60 + v[5];
  const int64_t local = seconds + OffsetAt(seconds);
  const int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  const int64_t in_day = local - days * 86400;
  int64_t year;
  unsigned month, day;
  CivilFromDays(days, year, month, day);
  if (year >= 0 && year <= 9999) {
    char* p = out;
    PutDigits(p, unsigned(year), 4);
    p[4] = '-';
    PutDigits(p + 5, month, 2);
    p[7] = '-';
    PutDigits(p + 8, day, 2);
    p[10] = ' ';
    PutDigits(p + 11, unsigned(in_day / 3600), 2);
    p[13] = ':';
    PutDigits(p + 14, unsigned(in_day / 60 % 60), 2);
    p[16] = ':';
    PutDigits(p + 17, unsigned(in_day % 60), 2);
    return std::string_view(out, 19);
  }
  const int n = std::snprintf(out, sizeof out, "%04lld-%02u-%02u %02d:%02d:%02d", static_cast<long long>(year), month,
                              day, int(in_day / 3600), int(in_day / 60 % 60), int(in_day % 60));
  return std::string_view(out, size_t(std::max(n, 0)));
}

std::string LocalTime(const std::string& utc) {
  char out[64];
  return std::string(LocalTimeChars(utc, out));
}

}  // namespace k5::board
