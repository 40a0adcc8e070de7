// Whole files of raw bytes, written or read in one go: the work images. The
// caller keeps the fault points; every failure here raises IoError naming the
// file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace k5 {

class RawFile {
 public:
  RawFile() = default;
  ~RawFile();  // closes without raising
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;

  // Removes whatever stands under `name` (a link is removed, not followed);
  // nothing there is no error.
  static void RemoveIfPresent(const std::string& name);
  // A new file for writing; fails when anything of that name exists.
  void CreateNew(const std::string& name);
  // For reading, without waiting on a pipe planted under the name.
  void OpenRead(const std::string& name);

  bool IsFolder() const { return folder_; }
  bool IsRegular() const { return regular_; }
  uint64_t Size() const { return size_; }

  // Writes every part in order.
  void Write(std::initializer_list<std::span<const uint8_t>> parts);
  // Fills every part in order; false when the file ended first.
  bool Read(std::initializer_list<std::span<uint8_t>> parts);
  // On the disk, then (where the system allows) out of the page cache, so a
  // later read comes from the disk.
  void SyncAndDrop();
  void Close();

 private:
  void Describe();  // fills folder_, regular_ and size_ from the open file

  int fd_ = -1;
  std::string name_;
  bool folder_ = false, regular_ = false;
  uint64_t size_ = 0;
};

}  // namespace k5
