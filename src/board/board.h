// The web server and its settings. Behind it: guards.cpp (what a request
// passes), routes.cpp (which handler answers it), handlers/ (the pages and the
// API), views/ (what they answer with), headers.cpp, and the store.
#pragma once

#include <memory>
#include <string>

#include "board/limits.h"
#include "board/settings.h"

namespace k5::board {

class Store;
namespace http {
class Server;
}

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
