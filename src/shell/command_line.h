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
  bool run = false;  // one whole run without a display
  bool help = false;
  bool version = false;
};

Options ParseCommandLine(const std::vector<std::string>& args);  // args without argv[0]
std::string UsageText();
std::string VersionText();

}  // namespace k5
