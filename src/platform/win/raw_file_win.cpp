// Whole raw files on Windows, on the C runtime's descriptors.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/raw_file.h"
#include "platform/win/interrupts_win.h"
#include "platform/win/wide.h"

namespace k5 {

// Closes a file that Close was not called on. A failing _close goes unreported here, so a writer
// that must know calls Close itself.
RawFile::~RawFile() {
  if (fd_ >= 0) {
    _close(fd_);
    LeaveWorkFile();
  }
}

void RawFile::RemoveIfPresent(const std::string& name) {
  if (DeleteFileW(Widen(name).c_str())) return;
  DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) throw IoError(ErrnoFromWin32(error), name);
}

void RawFile::CreateNew(const std::string& name) {
  name_ = name;
  // Counted before the file exists: an ending program either waits until this file is closed, or
  // stops this thread before it can make one.
  EnterWorkFile();
  fd_ = _wopen(Widen(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
  if (fd_ < 0) {
    // errno is copied before another call can change it. The count is lowered here because with
    // fd_ negative neither Close nor the destructor would do it.
    const int error = errno;
    LeaveWorkFile();
    throw IoError(error, name);
  }
  Describe();
}

void RawFile::OpenRead(const std::string& name) {
  name_ = name;
  std::wstring wide = Widen(name);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  // A folder is no error: it is only flagged, with no descriptor opened and no work file counted.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    folder_ = true;
    return;
  }
  EnterWorkFile();
  fd_ = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd_ < 0) {
    const int error = errno;
    LeaveWorkFile();
    throw IoError(error, name);
  }
  Describe();
}

// If this throws, fd_ is still set, so the destructor closes the file and lowers the count. The
// size stays 0 for anything but a disk file.
void RawFile::Describe() {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
  folder_ = false;
  regular_ = GetFileType(handle) == FILE_TYPE_DISK;
  LARGE_INTEGER size{};
  if (regular_ && !GetFileSizeEx(handle, &size)) throw IoError(ErrnoFromWin32(GetLastError()), name_);
  size_ = static_cast<uint64_t>(size.QuadPart);
}

void RawFile::Write(std::initializer_list<std::span<const uint8_t>> parts) {
  for (auto part : parts) {
    size_t done = 0;
    while (done < part.size()) {
      int n = _write(fd_, part.data() + done, static_cast<unsigned>(part.size() - done));
      if (n < 0) throw IoError(errno, name_);
      if (n == 0) throw IoError(ENOSPC, name_);
      done += static_cast<size_t>(n);
    }
  }
}

// False means the file ended before the parts were full; those bytes already read stay in the
// buffers.
bool RawFile::Read(std::initializer_list<std::span<uint8_t>> parts) {
  for (auto part : parts) {
    size_t done = 0;
    while (done < part.size()) {
      int n = _read(fd_, part.data() + done, static_cast<unsigned>(part.size() - done));
      if (n < 0) throw IoError(errno, name_);
      if (n == 0) return false;
      done += static_cast<size_t>(n);
    }
  }
  return true;
}

void RawFile::SyncAndDrop() {
  // Windows keeps no per-file way to drop cached pages: the bytes are put on
  // the disk, and the cache stays as the system decides.
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(fd_))))
    throw IoError(ErrnoFromWin32(GetLastError()), name_);
}

void RawFile::Close() {
  int fd = fd_;
  // Cleared before anything can throw, so the destructor cannot close the descriptor or lower the
  // count a second time.
  fd_ = -1;
  if (fd < 0) return;
  const int closed = _close(fd);
  const int error = errno;
  LeaveWorkFile();
  if (closed != 0) throw IoError(error, name_);
}

}  // namespace k5
