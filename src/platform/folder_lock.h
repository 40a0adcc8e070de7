// One program per folder: the work images and reports of a folder belong to the
// one program that runs there. The lock is the kernel's, so it goes with the
// program however the program ends, and leaves nothing behind that could block
// a later start.
#pragma once

#include <string>

namespace k5 {

class FolderLock {
 public:
  enum class Result {
    taken,           // this program now owns the folder
    held_elsewhere,  // another program owns it
    unsupported,     // the file system keeps no such locks: the program goes on without one
  };

  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Tries once, without waiting. Held until this object goes.
  Result Take(const std::string& folder);

 private:
#ifdef _WIN32
  void* handle_ = nullptr;  // the folder's own handle, held without sharing deletion
#else
  int fd_ = -1;
#endif
};

}  // namespace k5
