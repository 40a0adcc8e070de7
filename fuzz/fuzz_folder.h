// A scratch folder of the fuzzing process, made once and removed at exit.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace k5::fuzz {

inline const std::filesystem::path& ScratchFolder() {
  struct Folder {
    std::filesystem::path path;
    Folder() {
      std::error_code ec;
      // Memory-backed when there is such a place: the targets write many files.
      std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                       ? std::filesystem::path("/dev/shm")
                                       : std::filesystem::temp_directory_path();
      std::string pattern = (base / "kavro5-fuzz-XXXXXX").string();
      if (!mkdtemp(pattern.data())) abort();
      path = pattern;
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static Folder folder;
  return folder.path;
}

}  // namespace k5::fuzz
