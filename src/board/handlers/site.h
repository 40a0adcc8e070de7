// What every handler and guard shares: the settings, the store, the per-client
// limits, and the little the server keeps between requests.
#pragma once

#include <atomic>

#include "board/handlers/medians_cache.h"
#include "board/rate_limit.h"
#include "board/settings.h"
#include "board/store/store.h"

namespace k5::board {

struct Site {
  Site(const Settings& s, Store& st)
      : settings(s),
        store(st),
        posts(s.posts_per_minute),
        reads(s.reads_per_minute),
        key_hashes(s.key_hashes_per_minute),
        medians(st) {}

  Settings settings;
  Store& store;
  RateLimit posts;
  RateLimit reads;
  RateLimit key_hashes;  // one bucket, "board", for the whole board
  std::atomic<int> exports{0};  // CSV exports being streamed
  MediansCache medians;
};

}  // namespace k5::board
