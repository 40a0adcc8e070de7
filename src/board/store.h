// The board's database: every SQL statement of the board is in store.cpp, each
// with bound parameters. SQLite (a file) or PostgreSQL (postgresql://…); the
// server keeps nothing else, so several servers can share one PostgreSQL.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/post.h"

namespace k5::board {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RankingPage {
  std::vector<Post> posts;  // fastest total first
  int64_t matching = 0;     // posts the filter lets through, on every page
};

class Store {
 public:
  // Opens `where` (a file name, or a postgresql:// address) and brings its
  // schema to the newest version. StoreError when it cannot.
  explicit Store(const std::string& where);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Committed when it returns: the new post's number.
  int64_t Add(const NewPost& post);
  std::optional<Post> Find(int64_t id);
  // Posts whose CPU or system text holds `filter` (any case), `limit` from `offset`.
  RankingPage Ranking(const std::string& filter, int64_t offset, int limit);
  // Place in the ranking: 1 + the posts with a faster total (ties share a place).
  int64_t Place(double total);
  bool Remove(int64_t id);
  int SchemaVersion();

  static constexpr int kSchemaVersion = 2;

  // Guessing delete keys: each try on post `id` is counted as failed before the
  // key is checked (a success removes the post), and after a few the next try
  // must wait, longer each time. 0 when this try may go ahead, else the seconds
  // left to wait (the try is not counted). `now`: seconds since the epoch.
  int64_t TakeDeleteTry(int64_t id, int64_t now);

 private:
  struct Connection;
  Connection& ThisThread();
  void Migrate();

  bool postgres_ = false;
  std::string driver_;
  std::string where_;
  std::string name_;  // prefix of this store's per-thread connection names
};

}  // namespace k5::board
