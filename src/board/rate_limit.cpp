// The per-client buckets of requests a minute, refilled as time passes.
#include "board/rate_limit.h"

#include <algorithm>
#include <cmath>

namespace k5::board {

namespace {
constexpr size_t kMaxClients = 10000;
}

bool RateLimit::Take(const std::string& client, int& retry_after) {
  if (per_minute_ <= 0) return true;
  const Clock::time_point now = Clock::now();
  const double per_second = per_minute_ / 60.0;
  std::lock_guard lock(mutex_);
  if (buckets_.size() >= kMaxClients) Forget(now);
  auto [it, fresh] = buckets_.try_emplace(client, Bucket{double(per_minute_), now});
  Bucket& b = it->second;
  if (!fresh) {
    const double seconds = std::chrono::duration<double>(now - b.stamp).count();
    b.tokens = std::min(double(per_minute_), b.tokens + seconds * per_second);
    b.stamp = now;
  }
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return true;
  }
  retry_after = std::max(1, int(std::ceil((1 - b.tokens) / per_second)));
  return false;
}

// Clients whose bucket has filled up again are no different from new ones.
void RateLimit::Forget(Clock::time_point now) {
  const double per_second = per_minute_ / 60.0;
  std::erase_if(buckets_, [&](const auto& entry) {
    const double seconds = std::chrono::duration<double>(now - entry.second.stamp).count();
    return entry.second.tokens + seconds * per_second >= per_minute_;
  });
  // A flood of distinct addresses: start over rather than grow without end.
  if (buckets_.size() >= kMaxClients) buckets_.clear();
}

}  // namespace k5::board
