// The board's medians and each processor's, taken again at most once a minute.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "board/store/store.h"

namespace k5::board {

class MediansCache {
 public:
  explicit MediansCache(Store& store) : store_(store) {}
  // Taken by the one request that finds them old, while the others go on
  // showing the old ones; only the first requests wait for a first reading.
  FigureMedians Get();

 private:
  Store& store_;
  std::mutex mutex_;
  std::condition_variable taken_;
  std::optional<FigureMedians> medians_;
  std::chrono::steady_clock::time_point at_;
  bool taking_ = false;
};

// The medians of the processors whose posts changed (a post's standing reads
// its processor's), taken by the one request that finds them older than
// kProcessorsSeconds; the others show them as they are.
void RefreshProcessorMedians(Store& store);

}  // namespace k5::board
