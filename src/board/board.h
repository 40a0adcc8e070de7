// The web server and its settings. Behind it: guards.cpp (what a request
// passes), routes.cpp (which handler answers it), handlers/ (the pages and the
// API), views/ (what they answer with), headers.cpp, and the store.
#pragma once

#include <memory>
#include <string>

#include "board/limits.h"

namespace k5::board {

class Store;
namespace http {
class Server;
}

struct Settings {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string db = "kavro5-board.sqlite";
  bool trust_proxy = false;    // take the client from X-Forwarded-For
  int posts_per_minute = 20;   // per client; 0: no limit
  // Delete-key hashes (0.16 CPU-s each) the whole board makes a minute, keyed
  // posts and key tries together; per client, the posts' limit bounds them.
  int key_hashes_per_minute = 240;  // 0: no limit
  int reads_per_minute = 600;  // per client; 0: no limit
  int threads = 8;              // event loops, each serving many connections
  int max_connections = 1000;   // open at once, in all
  int max_connections_per_client = 16;  // without --trust-proxy; IPv6 per /64
  int search_rows = kSearchRowsExamined;  // rows a common search reads for one page
  int request_seconds = 20;     // for a request's headers and body
  std::string base_path = "/";  // "/kavro5/" when a proxy serves the board there
};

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
  std::unique_ptr<http::Server> server_;
};

}  // namespace k5::board
