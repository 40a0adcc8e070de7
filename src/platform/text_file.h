// Text files with input/output checking, in the manner of the old platform's
// text files: every operation that fails raises IoError naming the file.
// Lines end with CR LF when written; reading accepts CR LF, LF or no line end.
#pragma once

#include <string>
#include <string_view>

namespace k5 {

// True when a regular file (not a folder) of that name exists.
bool FileExists(const std::string& name);
// Renames a closed file; fails (EEXIST) when a file of the new name exists.
void RenameFile(const std::string& from, const std::string& to);
// Erases a closed file.
void EraseFile(const std::string& name);

class TextFile {
 public:
  TextFile() = default;
  ~TextFile();  // closes without raising; call Close() to see errors
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Create(const std::string& name);      // for writing, emptied; a link there is replaced
  void OpenRead(const std::string& name);
  void OpenAppend(const std::string& name);  // for writing at the end
  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});  // text then CR LF
  // Reads one line without its line end. Returns false when nothing was left.
  bool ReadLine(std::string& line);
  bool Eof();
  // Writes buffered bytes and asks the system to put them on the disk.
  void Sync();
  void Close();
  // Closes without writing what is still buffered and without raising: for
  // leaving a file after an error has already been raised.
  void Abandon() noexcept;
  // For leaving a file after an error elsewhere: what is buffered is written
  // first unless a write to this file is what failed (its bytes may be half
  // on the disk). Never raises.
  void CloseKeepingWhatIsSound() noexcept;
  // Writes what is buffered and returns the file's size: a point to cut back to.
  unsigned long long FlushedSize();
  // Drops what is buffered and cuts the file back to `size` bytes; never raises.
  void CutBack(unsigned long long size) noexcept;
  bool is_open() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }

 private:
  void Open(const std::string& name, int mode, bool writing);  // mode: text_file_io::OpenMode
  struct PartialWrite {
    size_t done;
    int error;
  };
  void WriteAll(std::string_view bytes);  // throws PartialWrite
  void Flush();
  bool Fill();
  void TakeLine(std::string& line, size_t end, size_t next);
  [[noreturn]] void Fail(int error);
  void WriteFaultPoint();  // FaultPoint, remembering a failed write

  int fd_ = -1;
  bool writing_ = false;
  std::string name_;
  std::string buffer_;
  size_t read_pos_ = 0;
  bool at_end_ = false;
  bool write_failed_ = false;
};

}  // namespace k5
