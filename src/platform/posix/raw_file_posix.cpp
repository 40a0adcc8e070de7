/*
 * Moves whole files through a bare descriptor with scatter and gather calls. CreateNew or OpenRead
 * must come first: they set the descriptor, then Describe records the kind and size as of that
 * moment. Write and Read repeat writev and readv until the list is used up, with Advance carrying
 * the position over short transfers.
 */
#include "platform/raw_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/errors.h"

namespace k5 {

RawFile::~RawFile() {
  if (fd_ >= 0) ::close(fd_);
}

void RawFile::RemoveIfPresent(const std::string& name) {
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) throw IoError(errno, name);
}

void RawFile::CreateNew(const std::string& name) {
  name_ = name;
  fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0) throw IoError(errno, name);
  Describe();
}

void RawFile::OpenRead(const std::string& name) {
  name_ = name;
  fd_ = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw IoError(errno, name);
  Describe();
}

void RawFile::Describe() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw IoError(errno, name_);
  folder_ = S_ISDIR(st.st_mode);
  regular_ = S_ISREG(st.st_mode);
  size_ = static_cast<uint64_t>(st.st_size);
}

namespace {
// Moves an iovec list on by `done` bytes.
void Advance(iovec*& iov, int& count, size_t done) {
  // With parts of 4 and 10 bytes and `done` 6, the first part is passed and the second starts 2
  // bytes in with 8 left. The >= also drops empty parts that follow, since a call with only those
  // would return 0 and look like a full disk or the end of the file.
  while (count > 0 && done >= iov->iov_len) {
    done -= iov->iov_len;
    ++iov;
    --count;
  }
  if (count > 0) {
    iov->iov_base = static_cast<uint8_t*>(iov->iov_base) + done;
    iov->iov_len -= done;
  }
}
}  // namespace

void RawFile::Write(std::initializer_list<std::span<const uint8_t>> parts) {
  std::vector<iovec> list;
  for (auto part : parts) list.push_back({const_cast<uint8_t*>(part.data()), part.size()});
  iovec* iov = list.data();
  int count = static_cast<int>(list.size());
  while (count > 0) {
    ssize_t n = ::writev(fd_, iov, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError(errno, name_);
    }
    if (n == 0) throw IoError(ENOSPC, name_);
    Advance(iov, count, static_cast<size_t>(n));
  }
}

bool RawFile::Read(std::initializer_list<std::span<uint8_t>> parts) {
  std::vector<iovec> list;
  for (auto part : parts) list.push_back({part.data(), part.size()});
  iovec* iov = list.data();
  int count = static_cast<int>(list.size());
  while (count > 0) {
    ssize_t n = ::readv(fd_, iov, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError(errno, name_);
    }
    if (n == 0) return false;
    Advance(iov, count, static_cast<size_t>(n));
  }
  return true;
}

void RawFile::SyncAndDrop() {
  // The sync comes first because POSIX_FADV_DONTNEED leaves pages not yet written in the cache.
  if (::fdatasync(fd_) != 0) throw IoError(errno, name_);
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
}

void RawFile::Close() {
  int fd = fd_;
  // Cleared before the close, so that the destructor does not close the same number again when
  // this raises.
  fd_ = -1;
  if (::close(fd) != 0) throw IoError(errno, name_);
}

}  // namespace k5
