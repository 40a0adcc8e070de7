// What both programs do first, whatever their windows: read the command line,
// answer --help, --version and --history, and take the folder a run works in.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace k5 {

class ErrorSink;
class FolderLock;

struct StartUp {
  Options options;
  std::string folder;  // -C DIR with ~ expanded; empty: the current folder
  // Set when the program is done (help, version, history, a usage error).
  std::optional<int> exit_status;
};

// args without argv[0]. Usage errors, --help, --version and --history are
// dealt with here, on `out` and `err`.
StartUp StartProgram(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// Before the main window and its INIT: enter the folder (made if missing),
// take it (a second program there would destroy the first one's run, so it
// stops here and touches nothing), then arm the erase of work images on an
// interrupt, which only the folder's owner may do. False once `errors` has
// been told why the program cannot go on.
bool TakeWorkFolder(const std::string& folder, FolderLock& lock, ErrorSink& errors,
                    const std::string& interrupted_line);

}  // namespace k5
