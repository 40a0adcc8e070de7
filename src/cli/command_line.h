// The program's options. No option: the desktop program.
#pragma once

#include <string>
#include <vector>

#include "platform/errors.h"

namespace k5 {

// A usage error: the program says so on standard error and exits with status 2.
class UsageError : public Error {
 public:
  using Error::Error;
};

struct Options {
  bool run = false;       // whole runs without a display
  int runs = 1;           // how many runs in a row (--runs N)
  bool json = false;      // JSON on standard output instead of the text report
  bool quiet = false;     // no progress line
  bool uncached = false;  // work images dropped from the page cache before Pass V reads them
  bool history = false;   // compare the runs kept in KAVRO5.TXT
  bool post = false;      // post the newest run of KAVRO5.TXT to the results board
  std::string post_url;   // --post URL; empty: the program's board address
  std::string name;       // --name NAME: the poster's name on the board
  bool help = false;
  bool version = false;
};

Options ParseCommandLine(const std::vector<std::string>& args);  // args without argv[0]
std::string UsageText();
std::string VersionText();

}  // namespace k5
