// Checked text files on Windows: the C runtime's descriptors over Win32
// files, names in UTF-16, the rename that never replaces, FlushFileBuffers.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/file_faults.h"
#include "platform/text_file.h"
#include "platform/win/wide.h"

namespace k5 {

namespace {
constexpr size_t kBufferSize = 64 * 1024;

[[noreturn]] void FailLast(const std::string& name) { throw IoError(ErrnoFromWin32(GetLastError()), name); }
}  // namespace

void FaultPoint(const std::string& file_name) {
  ++FileFaults::count;
  if (FileFaults::names) FileFaults::names->push_back(file_name);
  if (FileFaults::fail_at != 0 && FileFaults::count == FileFaults::fail_at) {
    throw IoError(FileFaults::error, file_name);
  }
}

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

TextFile::~TextFile() {
  if (fd_ >= 0) _close(fd_);
}

void TextFile::Abandon() noexcept {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
  buffer_.clear();
  buffer_.shrink_to_fit();
  read_pos_ = 0;
  at_end_ = false;
}

void TextFile::Fail(int error) { throw IoError(error, name_); }

void TextFile::Open(const std::string& name, int flags, bool writing) {
  if (fd_ >= 0) {
    _close(fd_);
    fd_ = -1;
  }
  name_ = name;
  FaultPoint(name);
  std::wstring wide = Widen(name);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) Fail(EISDIR);
  int fd = _wopen(wide.c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) Fail(errno);
  fd_ = fd;
  writing_ = writing;
  buffer_.clear();
  read_pos_ = 0;
  at_end_ = false;
}

void TextFile::Create(const std::string& name) {
  // A link under the name is replaced by the new file, never written through.
  std::wstring wide = Widen(name);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY) && !DeleteFileW(wide.c_str()))
    FailLast(name);
  Open(name, _O_WRONLY | _O_CREAT | _O_TRUNC, true);
}
void TextFile::OpenRead(const std::string& name) { Open(name, _O_RDONLY, false); }
void TextFile::OpenAppend(const std::string& name) { Open(name, _O_WRONLY | _O_APPEND, true); }

void TextFile::Write(std::string_view text) {
  if (fd_ < 0 || !writing_) Fail(EBADF);
  FaultPoint(name_);
  if (text.size() >= kBufferSize) {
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
    size_t chunk = bytes.size() - done;
    if (chunk > (1u << 30)) chunk = 1u << 30;
    int n = _write(fd_, bytes.data() + done, static_cast<unsigned>(chunk));
    if (n < 0) throw PartialWrite{done, errno};
    if (n == 0) throw PartialWrite{done, ENOSPC};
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
  int n = _read(fd_, buffer_.data() + old, static_cast<unsigned>(kBufferSize));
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
    scan = buffer_.size() - read_pos_;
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
  FaultPoint(name_);
  Flush();
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(fd_)))) FailLast(name_);
}

void TextFile::Close() {
  if (fd_ < 0) return;
  FaultPoint(name_);
  int fd = fd_;
  if (writing_) {
    try {
      Flush();
    } catch (...) {
      _close(fd);
      fd_ = -1;
      throw;
    }
  }
  fd_ = -1;
  if (_close(fd) != 0) Fail(errno);
}

}  // namespace k5

namespace k5 {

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
  struct _stat64 st {};
  if (_fstat64(fd_, &st) != 0) Fail(errno);
  return static_cast<unsigned long long>(st.st_size);
}

void TextFile::CutBack(unsigned long long size) noexcept {
  buffer_.clear();
  if (fd_ >= 0 && writing_) (void)_chsize_s(fd_, static_cast<long long>(size));
}

}  // namespace k5
