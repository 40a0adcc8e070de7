// The headless program: whole runs on the offscreen windows, their reports on
// standard output, errors as one line on standard error.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "cli/command_line.h"

namespace k5 {

struct Program;
class ErrorSink;

// The text report as a terminal wants it: UTF-8 with LF line ends.
std::string ReportForTerminal(const std::string& cp932);

// Runs options.runs runs with `start_run` (the START handler inside the error
// guard, returning false on failure) and prints what the options ask for.
// Returns the exit status: 0, or 1 when a run failed (what completed is still
// reported).
int RunHeadless(Program& program, const Options& options, const std::function<bool()>& start_run,
                std::FILE* out, const std::function<void()>& after_run = {});

}  // namespace k5
