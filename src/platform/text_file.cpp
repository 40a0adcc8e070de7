#include "platform/text_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/file_faults.h"

namespace k5 {

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}

void FaultPoint(const std::string& file_name) {
  ++FileFaults::count;
  if (FileFaults::names) FileFaults::names->push_back(file_name);
  if (FileFaults::fail_at != 0 && FileFaults::count == FileFaults::fail_at) {
    throw IoError(FileFaults::error, file_name);
  }
}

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

TextFile::~TextFile() {
  if (fd_ >= 0) ::close(fd_);
}

void TextFile::Abandon() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  buffer_.shrink_to_fit();
  read_pos_ = 0;
  at_end_ = false;
}

void TextFile::CloseKeepingWhatIsSound() noexcept {
  if (fd_ >= 0 && writing_ && !write_failed_) {
    try {
      WriteAll(buffer_);
    } catch (...) {
    }
  }
  Abandon();
}

unsigned long long TextFile::FlushedSize() {
  if (fd_ < 0 || !writing_) Fail(EBADF);
  Flush();
  struct stat st {};
  if (::fstat(fd_, &st) != 0) Fail(errno);
  return static_cast<unsigned long long>(st.st_size);
}

void TextFile::CutBack(unsigned long long size) noexcept {
  buffer_.clear();
  if (fd_ >= 0 && writing_) (void)::ftruncate(fd_, static_cast<off_t>(size));
}

void TextFile::Fail(int error) {
  if (writing_) write_failed_ = true;
  throw IoError(error, name_);
}

void TextFile::WriteFaultPoint() {
  try {
    FaultPoint(name_);
  } catch (...) {
    write_failed_ = true;
    throw;
  }
}

void TextFile::Open(const std::string& name, int flags, bool writing) {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  name_ = name;
  FaultPoint(name);
  int fd = ::open(name.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) Fail(errno);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    Fail(EISDIR);
  }
  fd_ = fd;
  writing_ = writing;
  write_failed_ = false;
  buffer_.clear();
  read_pos_ = 0;
  at_end_ = false;
}

void TextFile::Create(const std::string& name) {
  // A link under the name is replaced by the new file, never written through:
  // in a shared folder it could point at, or create, someone else's file.
  struct stat st {};
  if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(name.c_str()) != 0)
    throw IoError(errno, name);
  Open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, true);
}
void TextFile::OpenRead(const std::string& name) { Open(name, O_RDONLY, false); }
void TextFile::OpenAppend(const std::string& name) { Open(name, O_WRONLY | O_APPEND, true); }

void TextFile::Write(std::string_view text) {
  if (fd_ < 0 || !writing_) Fail(EBADF);
  WriteFaultPoint();
  if (text.size() >= kBufferSize) {
    // A long line goes straight to the file, so it is never held twice.
    Flush();
    try {
      WriteAll(text);
    } catch (const PartialWrite& partial) {
      Fail(partial.error);
    }
    return;
  }
  buffer_.append(text);
  if (buffer_.size() >= kBufferSize) Flush();
}

void TextFile::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void TextFile::WriteAll(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw PartialWrite{done, errno};
    }
    done += static_cast<size_t>(n);
  }
}

void TextFile::Flush() {
  try {
    WriteAll(buffer_);
  } catch (const PartialWrite& partial) {
    buffer_.erase(0, partial.done);
    Fail(partial.error);
  }
  buffer_.clear();
}

bool TextFile::Fill() {
  if (at_end_) return false;
  if (read_pos_ > 0) {
    buffer_.erase(0, read_pos_);
    read_pos_ = 0;
  }
  size_t old = buffer_.size();
  buffer_.resize(old + kBufferSize);
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data() + old, kBufferSize);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    int err = errno;
    buffer_.resize(old);
    Fail(err);
  }
  buffer_.resize(old + static_cast<size_t>(n));
  if (n == 0) at_end_ = true;
  return n > 0;
}

bool TextFile::ReadLine(std::string& line) {
  if (fd_ < 0 || writing_) Fail(EBADF);
  FaultPoint(name_);
  line.clear();
  size_t scan = read_pos_;
  for (;;) {
    size_t lf = buffer_.find('\n', scan);
    if (lf != std::string::npos) {
      size_t end = lf;
      if (end > read_pos_ && buffer_[end - 1] == '\r') --end;
      TakeLine(line, end, lf + 1);
      return true;
    }
    scan = buffer_.size() - read_pos_;  // offset after Fill() moves the data
    if (!Fill()) break;
    scan = scan + read_pos_;
  }
  if (read_pos_ >= buffer_.size()) return false;
  size_t end = buffer_.size();
  if (end > read_pos_ && buffer_[end - 1] == '\r') --end;
  TakeLine(line, end, buffer_.size());
  return true;
}

void TextFile::TakeLine(std::string& line, size_t end, size_t next) {
  if (read_pos_ == 0 && end > kBufferSize) {
    // A line longer than the buffer fills it from the start: hand the buffer
    // over instead of copying, so a long line is held in memory only once.
    std::string rest(buffer_, next);
    line = std::move(buffer_);
    line.resize(end);
    buffer_ = std::move(rest);
    read_pos_ = 0;
    return;
  }
  line.assign(buffer_, read_pos_, end - read_pos_);
  read_pos_ = next;
}

bool TextFile::Eof() {
  if (fd_ < 0 || writing_) Fail(EBADF);
  FaultPoint(name_);
  if (read_pos_ < buffer_.size()) return false;
  return !Fill() || read_pos_ >= buffer_.size();
}

void TextFile::Sync() {
  if (fd_ < 0 || !writing_) return;
  WriteFaultPoint();
  Flush();
  if (::fsync(fd_) != 0 && errno != EINVAL) Fail(errno);
}

void TextFile::Close() {
  if (fd_ < 0) return;
  if (writing_) WriteFaultPoint(); else FaultPoint(name_);
  int fd = fd_;
  if (writing_) {
    try {
      Flush();
    } catch (...) {
      ::close(fd);
      fd_ = -1;
      throw;
    }
  }
  fd_ = -1;
  if (::close(fd) != 0) Fail(errno);
}

}  // namespace k5
