// The POSIX side of the checked text files.
#include "platform/text_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/file_faults.h"
#include "platform/text_file_io.h"

namespace k5 {

bool FileExists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

int RenameNoReplace(const char* from, const char* to) {
  if (FileFaults::rename_flags_error != 0) {
    errno = FileFaults::rename_flags_error;
    return -1;
  }
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int Link(const char* from, const char* to) {
  if (FileFaults::link_error != 0) {
    errno = FileFaults::link_error;
    return -1;
  }
  return ::link(from, to);
}

}  // namespace

void RenameFile(const std::string& from, const std::string& to) {
  FaultPoint(from);
  if (RenameNoReplace(from.c_str(), to.c_str()) == 0) return;
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // File systems without RENAME_NOREPLACE: link then unlink keeps the same rule.
    if (Link(from.c_str(), to.c_str()) == 0) {
      if (::unlink(from.c_str()) == 0) return;
      err = errno;
      ::unlink(to.c_str());
    } else {
      err = errno;
      if (err == EPERM || err == EOPNOTSUPP || err == ENOSYS) {
        // Nor hard links (9p, shared folders, some FUSE): a plain rename after
        // a look for the new name, the one rule left that such a system keeps.
        struct stat st {};
        if (::lstat(to.c_str(), &st) == 0) {
          err = EEXIST;
        } else if (::rename(from.c_str(), to.c_str()) == 0) {
          return;
        } else {
          err = errno;
        }
      }
    }
  }
  throw IoError(err, err == EEXIST ? to : from);
}

void EraseFile(const std::string& name) {
  FaultPoint(name);
  if (::unlink(name.c_str()) != 0) throw IoError(errno, name);
}

namespace text_file_io {

int Open(const std::string& name, OpenMode mode) {
  int flags = O_RDONLY;
  if (mode == OpenMode::Create) {
    // A link under the name is replaced by the new file, never written through:
    // in a shared folder it could point at, or create, someone else's file.
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(name.c_str()) != 0) return -errno;
    flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
  } else if (mode == OpenMode::Append) {
    flags = O_WRONLY | O_APPEND;
  }
  int fd = ::open(name.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) return -errno;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return -EISDIR;
  }
  return fd;
}

long long WriteSome(int fd, const char* data, size_t size) {
  for (;;) {
    ssize_t n = ::write(fd, data, size);
    if (n >= 0) return n;
    if (errno != EINTR) return -errno;
  }
}

long long ReadSome(int fd, char* data, size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, data, size);
    if (n >= 0) return n;
    if (errno != EINTR) return -errno;
  }
}

int Close(int fd) { return ::close(fd) == 0 ? 0 : errno; }

int Sync(int fd) { return ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno; }

int Size(int fd, unsigned long long& size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  size = static_cast<unsigned long long>(st.st_size);
  return 0;
}

void Truncate(int fd, unsigned long long size) noexcept { (void)::ftruncate(fd, static_cast<off_t>(size)); }

}  // namespace text_file_io

}  // namespace k5
