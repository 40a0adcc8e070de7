// The buffering of TextFile, the same on every system; the system's side is
// in text_file_io (text_file_posix.cpp, win/text_file_win.cpp).
#include "platform/text_file.h"

#include <cerrno>

#include "platform/errors.h"
#include "platform/file_faults.h"
#include "platform/text_file_io.h"

namespace k5 {

namespace io = text_file_io;

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}

void FaultPoint(const std::string& file_name) {
  ++FileFaults::count;
  if (FileFaults::names) FileFaults::names->push_back(file_name);
  // The count is raised first, so `fail_at` 3 fails the third call; 0 turns the fault off.
  if (FileFaults::fail_at != 0 && FileFaults::count == FileFaults::fail_at) {
    throw IoError(FileFaults::error, file_name);
  }
}

TextFile::~TextFile() {
  // Buffered bytes are not written here; a writer has to call Close() to keep them.
  if (fd_ >= 0) io::Close(fd_);
}

void TextFile::Abandon() noexcept {
  if (fd_ >= 0) io::Close(fd_);
  fd_ = -1;
  buffer_.clear();
  buffer_.shrink_to_fit();
  read_pos_ = 0;
  at_end_ = false;
}

void TextFile::CloseKeepingWhatIsSound() noexcept {
  // After a failed write the file may end in the middle of the buffered data, so nothing more is
  // added to it.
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
  unsigned long long size = 0;
  if (int err = io::Size(fd_, size)) Fail(err);
  return size;
}

void TextFile::CutBack(unsigned long long size) noexcept {
  buffer_.clear();
  if (fd_ >= 0 && writing_) io::Truncate(fd_, size);
}

void TextFile::Fail(int error) {
  if (writing_) write_failed_ = true;
  throw IoError(error, name_);
}

void TextFile::WriteFaultPoint() {
  try {
    FaultPoint(name_);
  } catch (...) {
    // An injected fault counts as a failed write, which keeps CloseKeepingWhatIsSound from writing
    // the buffer later.
    write_failed_ = true;
    throw;
  }
}

void TextFile::Open(const std::string& name, int mode, bool writing) {
  if (fd_ >= 0) {
    io::Close(fd_);
    fd_ = -1;
  }
  name_ = name;
  writing_ = false;  // a failed open is not a failed write
  FaultPoint(name);
  int fd = io::Open(name, static_cast<io::OpenMode>(mode));
  if (fd < 0) Fail(-fd);
  fd_ = fd;
  writing_ = writing;
  write_failed_ = false;
  buffer_.clear();
  read_pos_ = 0;
  at_end_ = false;
}

void TextFile::Create(const std::string& name) { Open(name, static_cast<int>(io::OpenMode::Create), true); }
void TextFile::OpenRead(const std::string& name) { Open(name, static_cast<int>(io::OpenMode::Read), false); }
void TextFile::OpenAppend(const std::string& name) { Open(name, static_cast<int>(io::OpenMode::Append), true); }

void TextFile::Write(std::string_view text) {
  if (fd_ < 0 || !writing_) Fail(EBADF);
  WriteFaultPoint();
  // The flush below comes before the direct write so that earlier text stays ahead of this one.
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
  // Keeps the buffer under 64 KiB between successful calls.
  if (buffer_.size() >= kBufferSize) Flush();
}

void TextFile::WriteLine(std::string_view text) {
  // Two Write calls, so each line passes two fault points.
  Write(text);
  Write("\r\n");
}

void TextFile::WriteAll(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    long long n = io::WriteSome(fd_, bytes.data() + done, bytes.size() - done);
    // `done` tells the caller how much arrived: if 100 of 300 bytes were written before the error,
    // it is 100.
    if (n < 0) throw PartialWrite{done, static_cast<int>(-n)};
    if (n == 0) throw PartialWrite{done, ENOSPC};
    done += static_cast<size_t>(n);
  }
}

void TextFile::Flush() {
  try {
    WriteAll(buffer_);
  } catch (const PartialWrite& partial) {
    // Drops the bytes that reached the file, so the buffer starts at the first unwritten one.
    buffer_.erase(0, partial.done);
    Fail(partial.error);
  }
  buffer_.clear();
}

bool TextFile::Fill() {
  if (at_end_) return false;
  // Moves the unread bytes to the front, so positions held by a caller must be made relative to
  // `read_pos_` beforehand.
  if (read_pos_ > 0) {
    buffer_.erase(0, read_pos_);
    read_pos_ = 0;
  }
  size_t old = buffer_.size();
  buffer_.resize(old + kBufferSize);
  long long n = io::ReadSome(fd_, buffer_.data() + old, kBufferSize);
  if (n < 0) {
    buffer_.resize(old);
    Fail(static_cast<int>(-n));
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
      // The bound matters for an empty line, where the byte before `end` belongs to the previous
      // line or does not exist.
      if (end > read_pos_ && buffer_[end - 1] == '\r') --end;
      TakeLine(line, end, lf + 1);
      return true;
    }
    // Bytes already searched are not searched again. With "ab\r" buffered, `scan` is 3; if Fill()
    // adds "\ncd", the LF is found at 3, the CR is stepped over and the line is "ab".
    scan = buffer_.size() - read_pos_;  // offset after Fill() moves the data
    if (!Fill()) break;
    scan = scan + read_pos_;
  }
  // The file has ended: leftover bytes form a last line without a line end.
  if (read_pos_ >= buffer_.size()) return false;
  size_t end = buffer_.size();
  if (end > read_pos_ && buffer_[end - 1] == '\r') --end;
  TakeLine(line, end, buffer_.size());
  return true;
}

void TextFile::TakeLine(std::string& line, size_t end, size_t next) {
  // The handover works only when the line starts at the front of the buffer, since resize() can
  // cut only the tail. The bytes after the line are copied out before the move empties the buffer.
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
  // This may read from the file, but consumes nothing: the bytes wait in the buffer for ReadLine.
  return !Fill() || read_pos_ >= buffer_.size();
}

void TextFile::Sync() {
  if (fd_ < 0 || !writing_) return;
  WriteFaultPoint();
  // Buffered bytes must reach the descriptor first, or the sync would not cover them.
  Flush();
  if (int err = io::Sync(fd_)) Fail(err);
}

void TextFile::Close() {
  if (fd_ < 0) return;
  // A fault raised here leaves the file open.
  if (writing_) WriteFaultPoint(); else FaultPoint(name_);
  int fd = fd_;
  if (writing_) {
    try {
      Flush();
    } catch (...) {
      // The descriptor is released even when the flush fails, and the flush error is the one that
      // goes on to the caller.
      io::Close(fd);
      fd_ = -1;
      throw;
    }
  }
  // Cleared before closing, so that a failing close is not repeated by the destructor.
  fd_ = -1;
  if (int err = io::Close(fd)) Fail(err);
}

}  // namespace k5
