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
  std::string folder;     // -C DIR: made if missing, then the folder everything works in
  bool post = false;      // post the newest run of KAVRO5.TXT to the results board
  std::string post_url;   // --post URL; empty: the program's board address
  std::string name;       // --name NAME: the poster's name on the board
  std::string comment;    // --comment TEXT: the post's comment
  bool delete_key = false;    // --delete-key: read one from KAVRO5_DELETE_KEY or the terminal
  bool show_private = false;  // --show-private: post the computer's name and folder as they are
  bool help = false;
  bool version = false;
};

// args without argv[0]. Qt's own options (-platform xcb, -style Fusion, ...) are
// stepped over: QApplication takes and applies them.
Options ParseCommandLine(const std::vector<std::string>& args);

// DIR of -C with a leading "~" or "~/" taken under `home`: a desktop entry has
// no shell to do it.
std::string ExpandHome(const std::string& dir, const std::string& home);

// Makes `dir` the current folder, first making it (and the folders above it)
// when `create` is set; an Error naming the folder and the reason when that fails.
void EnterFolder(const std::string& dir, bool create);

class FolderLock;
// The current folder's lock for this program, or an Error naming the folder
// when another program holds it. The CP932 converter is checked first, as
// every text needs it.
void TakeFolder(FolderLock& lock);

std::string UsageText();
std::string VersionText();

}  // namespace k5
