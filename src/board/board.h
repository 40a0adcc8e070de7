// The web server: its routes, the handlers of its pages and of its API, and the
// guards every request passes (size, rate, headers).
#pragma once

#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace k5::board {

class Store;

struct Settings {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string db = "kavro5-board.sqlite";
  bool trust_proxy = false;    // take the client from X-Forwarded-For
  int posts_per_minute = 20;   // per client; 0: no limit
  int reads_per_minute = 600;  // per client; 0: no limit
  int threads = 8;
};

inline constexpr size_t kMaxBody = 256 * 1024;

// Binds, then serves until Stop. Start prints nothing; it returns the port bound
// (the chosen one for port 0), or -1 when it cannot bind.
class Board {
 public:
  Board(const Settings& settings, Store& store);
  ~Board();
  int Bind();
  bool Serve();  // blocks
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace k5::board
