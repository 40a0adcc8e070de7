#include <windows.h>

#include "platform/folder_lock.h"
#include "platform/win/wide.h"

namespace k5 {

FolderLock::~FolderLock() {
  if (handle_) CloseHandle(handle_);
}

FolderLock::Result FolderLock::Take(const std::string& folder) {
  // The folder itself is opened with the right to delete it and without
  // sharing that right: a second program asking the same is refused, while
  // listing the folder and working on its files stay open to everyone. The
  // handle goes with the program however it ends, so nothing can be stale.
  HANDLE h = CreateFileW(Widen(folder).c_str(), DELETE | FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_SHARING_VIOLATION ? Result::held_elsewhere : Result::unsupported;
  if (handle_) CloseHandle(handle_);
  handle_ = h;
  return Result::taken;
}

}  // namespace k5
