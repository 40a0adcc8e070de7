/*
 * Splits start-up into a part that may end the program and a part that claims the folder.
 * StartProgram sets exit_status when there is nothing left to run: 2 for a usage error, 1 when
 * history cannot start. TakeWorkFolder reports through the sink instead, and its caller goes on
 * only after true.
 */
#include "cli/start_up.h"

#include "core/work_images.h"
#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/folder_lock.h"
#include "platform/guard.h"
#include "platform/home.h"
#include "report/history.h"

namespace k5 {

StartUp StartProgram(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  StartUp s;
  try {
    s.options = ParseCommandLine(args);
  } catch (const UsageError& e) {
    std::fprintf(err, "kavro5: %s\nTry 'kavro5 --help' for more information.\n", e.what());
    s.exit_status = 2;
    return s;
  }
  // Help wins when both are given, and either one returns before the folder option is looked at.
  if (s.options.help || s.options.version) {
    std::fputs((s.options.help ? UsageText() : VersionText()).c_str(), out);
    s.exit_status = 0;
    return s;
  }
  if (!s.options.folder.empty()) s.folder = ExpandHome(s.options.folder, HomeFolder());
  if (s.options.history) {  // no windows; only reads, so a missing folder is not made
    try {
      CheckCp932Converter();
      if (!s.folder.empty()) EnterFolder(s.folder, /*create=*/false);
    } catch (const Error& e) {
      std::fprintf(err, "kavro5: %s\n", e.what());
      s.exit_status = 1;
      return s;
    }
    s.exit_status = HistoryCommand(s.options.json, out, err);
  }
  return s;
}

bool TakeWorkFolder(const std::string& folder, FolderLock& lock, ErrorSink& errors,
                    const std::string& interrupted_line) {
  // An empty folder skips this step, so the lock is then taken in the current folder.
  if (!folder.empty() && !Guard(errors, [&folder] { EnterFolder(folder, /*create=*/true); })) return false;
  if (!Guard(errors, [&lock] { TakeFolder(lock); })) return false;
  EraseImagesOnInterrupt(interrupted_line);
  return true;
}

}  // namespace k5
