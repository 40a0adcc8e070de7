/*
 * Notes the failure, lets the hook run, then prints one flushed line; a CR LF pair becomes two
 * spaces.
 */
#include "cli/stderr_errors.h"

#include <cstdio>

namespace k5 {

void StderrErrorSink::ShowError(const std::string& message_utf8) {
  failed_ = true;
  if (before_print_) before_print_();
  std::string line = message_utf8;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  std::fprintf(stderr, "kavro5: %s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace k5
