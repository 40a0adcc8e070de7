// The board's medians, kept for a minute: an exact median walks every figure's
// index, so one request a minute pays for it and no other waits.
#include "board/handlers/medians_cache.h"

#include "board/limits.h"

namespace k5::board {

FigureMedians MediansCache::Get() {
  constexpr auto kLife = std::chrono::seconds(kMediansSeconds);
  {
    std::unique_lock lock(mutex_);
    // The first ones wait for the first reading; later ones never wait.
    taken_.wait(lock, [&] { return medians_ || !taking_; });
    if (medians_ && (taking_ || std::chrono::steady_clock::now() - at_ < kLife)) return *medians_;
    taking_ = true;
  }
  std::optional<FigureMedians> fresh;
  try {
    fresh = store_.Medians();
  } catch (...) {
    std::lock_guard lock(mutex_);
    taking_ = false;
    taken_.notify_all();
    throw;
  }
  std::lock_guard lock(mutex_);
  medians_ = fresh;
  at_ = std::chrono::steady_clock::now();
  taking_ = false;
  taken_.notify_all();
  return *fresh;
}

void RefreshProcessorMedians(Store& store) {
  static std::mutex refreshing;
  static std::chrono::steady_clock::time_point last{};
  std::unique_lock lock(refreshing, std::try_to_lock);
  if (!lock.owns_lock()) return;
  const auto now = std::chrono::steady_clock::now();
  if (last != std::chrono::steady_clock::time_point{} && now - last < std::chrono::seconds(kProcessorsSeconds)) return;
  store.RefreshProcessors(kProcessorRefreshGroups);
  last = now;
}

}  // namespace k5::board
