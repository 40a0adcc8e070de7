// The time of day under a test's control. A reading takes the next queued
// value if there is one, else gives `now` and then moves `now` on by `step`;
// Advance() moves it by hand. Like the real clock it wraps at midnight. The
// date and time texts are fixed; `calls` shows the order they were asked in.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>

#include "platform/time_source.h"

namespace k5::test {

constexpr long double kOneSecond = 1.0L / 86400;

class FakeClock : public TimeSource {
 public:
  FakeClock() = default;
  FakeClock(long double start, long double step) : now(start), step(step) {}
  // Readings only from `queue`; a reading with none left is a test fault.
  // Each reading adds 'T' to `log`.
  FakeClock(std::deque<long double>& queue, std::string& log) : queue_(&queue), log_(&log), strict_(true) {}
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  long double TimeOfDay() override {
    ++readings;
    if (log_) *log_ += 'T';
    if (!queue_->empty()) {
      now = queue_->front();
      queue_->pop_front();
      return now;
    }
    if (strict_) throw std::logic_error("unexpected time reading");
    const long double t = now;
    Advance(step * 86400);
    return t;
  }
  std::string ShortDateText() override {
    calls += "D";
    return date;
  }
  std::string LongTimeText() override {
    calls += "T";
    return time;
  }
  void Advance(long double seconds) {
    now += seconds / 86400;
    while (now >= 1) now -= 1;
  }

  long double now = 0;
  long double step = 0;  // a fraction of a day
  std::deque<long double> queued;
  std::string date = "2026/12/15";
  std::string time = "12:34:56";
  std::string calls;
  int readings = 0;

 private:
  std::deque<long double>* queue_ = &queued;
  std::string* log_ = nullptr;
  bool strict_ = false;
};

}  // namespace k5::test
