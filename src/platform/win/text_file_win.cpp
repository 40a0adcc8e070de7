// The Windows side of the checked text files: the C runtime's descriptors
// over Win32 files, names in UTF-16, the rename that never replaces,
// FlushFileBuffers.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/file_faults.h"
#include "platform/text_file.h"
#include "platform/text_file_io.h"
#include "platform/win/wide.h"

namespace k5 {

namespace {
[[noreturn]] void FailLast(const std::string& name) { throw IoError(ErrnoFromWin32(GetLastError()), name); }
}  // namespace

bool FileExists(const std::string& name) {
  DWORD attributes = GetFileAttributesW(Widen(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void RenameFile(const std::string& from, const std::string& to) {
  FaultPoint(from);
  // Without MOVEFILE_REPLACE_EXISTING: an existing target is an error, never lost.
  if (MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), 0)) return;
  int err = ErrnoFromWin32(GetLastError());
  throw IoError(err, err == EEXIST ? to : from);
}

void EraseFile(const std::string& name) {
  FaultPoint(name);
  if (!DeleteFileW(Widen(name).c_str())) FailLast(name);
}

namespace text_file_io {

int Open(const std::string& name, OpenMode mode) {
  std::wstring wide = Widen(name);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return -EISDIR;
  int flags = _O_RDONLY;
  if (mode == OpenMode::Create) {
    // A link under the name is replaced by the new file, never written through.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        !DeleteFileW(wide.c_str()))
      return -ErrnoFromWin32(GetLastError());
    flags = _O_WRONLY | _O_CREAT | _O_TRUNC;
  } else if (mode == OpenMode::Append) {
    flags = _O_WRONLY | _O_APPEND;
  }
  int fd = _wopen(wide.c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  return fd < 0 ? -errno : fd;
}

long long WriteSome(int fd, const char* data, size_t size) {
  if (size > (1u << 30)) size = 1u << 30;
  int n = _write(fd, data, static_cast<unsigned>(size));
  return n < 0 ? -errno : n;
}

long long ReadSome(int fd, char* data, size_t size) {
  if (size > (1u << 30)) size = 1u << 30;
  int n = _read(fd, data, static_cast<unsigned>(size));
  return n < 0 ? -errno : n;
}

int Close(int fd) { return _close(fd) == 0 ? 0 : errno; }

int Sync(int fd) {
  return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) ? 0 : ErrnoFromWin32(GetLastError());
}

int Size(int fd, unsigned long long& size) {
  struct _stat64 st {};
  if (_fstat64(fd, &st) != 0) return errno;
  size = static_cast<unsigned long long>(st.st_size);
  return 0;
}

void Truncate(int fd, unsigned long long size) noexcept { (void)_chsize_s(fd, static_cast<long long>(size)); }

}  // namespace text_file_io

}  // namespace k5
