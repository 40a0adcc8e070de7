#include <windows.h>

#include "platform/folder_lock.h"
#include "platform/win/wide.h"

namespace k5 {

FolderLock::~FolderLock() {
  if (handle_) CloseHandle(handle_);
}

FolderLock::Result FolderLock::Take(const std::string& folder) {
  // The folder itself is opened with the right to add files and without
  // sharing that right: a second program asking the same is refused, while
  // listing the folder, working on its files and having it as a current
  // folder (whose handle shares no deletion, so deletion is no lock) stay
  // open to everyone. The handle goes with the program however it ends, so
  // nothing can be stale.
  HANDLE h = CreateFileW(Widen(folder).c_str(), FILE_ADD_FILE | FILE_LIST_DIRECTORY,
                         FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_SHARING_VIOLATION ? Result::held_elsewhere : Result::unsupported;
  if (handle_) CloseHandle(handle_);
  handle_ = h;
  return Result::taken;
}

}  // namespace k5
