// Ending the program on SIGINT, SIGTERM or SIGHUP (Ctrl-C, kill, logout)
// without leaving a run's work files behind.
#pragma once

#include <string>

namespace k5 {

// From now on each of those signals erases the files prefix + n + suffix, n = 1
// to `last`, in the current folder, writes `line` to standard error and ends
// the program with status 128 + the signal's number. The handler makes only
// async-signal-safe calls, so it may land anywhere, in the middle of a timed
// pass included, and the passes need not look out for it. On Windows the
// console's Ctrl-C and Ctrl-Break count as SIGINT, its close as SIGHUP, and
// logoff and shutdown as SIGTERM.
void EraseFilesOnInterrupt(const std::string& prefix, const std::string& suffix, int last,
                           const std::string& line);

// While one of these lives, an interrupt waits: the first that arrives ends
// the program as above when the hold is released, any further one adds
// nothing. For a stage whose files are only whole at its end (the reports and
// their backups). Only one at a time; without EraseFilesOnInterrupt the
// signals keep their default effect.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();  // a held interrupt takes effect here, exceptions or not
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

}  // namespace k5
