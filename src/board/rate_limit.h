// Per-client rate limits: a bucket of requests a client may make at once,
// refilled at a steady rate. A bucket is only a guard of this process; nothing
// the board shows depends on it, so several processes may each keep their own
// (posts on a shared PostgreSQL are counted there instead: store/limits.cpp).
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace k5::board {

class RateLimit {
 public:
  // `per_minute` requests a minute, as many at once; 0: no limit.
  explicit RateLimit(int per_minute) : per_minute_(per_minute) {}

  // Takes one request from `client`'s bucket; false when it is empty. Then
  // `retry_after` is the seconds until the next request is allowed.
  bool Take(const std::string& client, int& retry_after);

 private:
  using Clock = std::chrono::steady_clock;
  struct Bucket {
    double tokens;
    Clock::time_point stamp;
  };
  void Forget(Clock::time_point now);

  const int per_minute_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace k5::board
