// A post on the board: one run's figures as a report gave them, and who posted it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace k5::board {

struct RunFigures {
  std::array<double, 5> passes{};  // Pass I to Pass V, seconds
  double total = 0;                // seconds
  double fps = 0;                  // images per second
  std::string clock;               // e.g. "2.3945G"
  std::string cpu;                 // the report's CPU text
  std::string os;                  // the report's system name and version
  std::string run_stamp;           // the run's date and time as the report wrote it
};

struct NewPost {
  std::string name;
  std::string comment;
  std::string report;    // the report text (UTF-8, LF) or the JSON as posted
  std::string format;    // "text" or "json"
  RunFigures figures;
  std::string key_hash;  // empty: the post cannot be deleted
  std::string processor;  // the processor it groups under (processor_name.h)
  std::string token_hash;  // of the delete token given once at posting; empty: none
};

struct Post : NewPost {
  int64_t id = 0;
  std::string created;  // UTC, "YYYY-MM-DD HH:MM:SS"
};

}  // namespace k5::board
