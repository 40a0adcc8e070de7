#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace k5 {

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

FolderLock::Result FolderLock::Take(const std::string& folder) {
  // The folder itself is locked, not a file in it: there is nothing to create,
  // to clean up or to find stale. Close-on-exec keeps it from programs we start.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Result::unsupported;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return Result::taken;
  }
  const int error = errno;
  ::close(fd);
  return error == EWOULDBLOCK ? Result::held_elsewhere : Result::unsupported;
}

}  // namespace k5
