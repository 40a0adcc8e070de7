// A temporary folder (or a named folder inside one) that becomes the current
// folder for the life of the object; everything in it is removed afterwards.
#pragma once

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace k5::test {

class TempDir {
 public:
  explicit TempDir(const std::string& subfolder = {}) {
    // A fresh folder of a random name (create_directory says whether it was new).
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int tries = 0;; ++tries) {
      if (tries == 100) std::abort();
      root_ = base / ("kavro5-test-" + std::to_string(random()));
      std::error_code ec;
      if (std::filesystem::create_directory(root_, ec)) break;
    }
    path_ = root_;
    if (!subfolder.empty()) {
      path_ /= std::filesystem::path(std::u8string(subfolder.begin(), subfolder.end()));  // UTF-8 everywhere
      std::filesystem::create_directory(path_);
    }
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    // Give back write access that a test took away, so everything can go.
    for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ec))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

  // Every regular file of the folder with its bytes.
  std::map<std::string, std::string> Snapshot() const;

 private:
  std::filesystem::path root_, path_, old_;
};

inline void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool Exists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(name, ec));
}

inline std::map<std::string, std::string> TempDir::Snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path().string());
  return files;
}

}  // namespace k5::test
