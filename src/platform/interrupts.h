// Ending the program on SIGINT, SIGTERM or SIGHUP (Ctrl-C, kill, logout)
// without leaving a run's work files behind.
#pragma once

#include <string>

namespace k5 {

// From now on each of those signals erases the files prefix + n + suffix, n = 1
// to `last`, in the current folder, writes `line` to standard error and ends
// the program with status 128 + the signal's number. The handler makes only
// async-signal-safe calls, so it may land anywhere, in the middle of a timed
// pass included, and the passes need not look out for it. Reports are left as
// a kill leaves them.
void EraseFilesOnInterrupt(const std::string& prefix, const std::string& suffix, int last,
                           const std::string& line);

}  // namespace k5
