// What the keeper sets on the command line: where the board listens, its
// database, its limits per client and the path a proxy serves it below.
#pragma once

#include <string>

#include "board/limits.h"

namespace k5::board {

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

}  // namespace k5::board
