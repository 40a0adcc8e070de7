// The program's errors: every failure is an exception carrying the message the
// user sees, caught once at the boundary of a window handler (see guard.h).
#pragma once

#include <stdexcept>
#include <string>

namespace k5 {

// A user-facing error. The message is UTF-8.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// An input/output error of a named file, worded as the old platform worded them:
// "ファイルが見つかりません", "ファイルへのアクセスが拒否されました" or
// "I/O エラー (n)", followed by the file name.
class IoError : public Error {
 public:
  IoError(int os_error, const std::string& file_name);
  int os_error() const { return os_error_; }
  const std::string& file_name() const { return file_name_; }

  // The wording for an operating-system error code (errno), without the file name.
  static std::string Wording(int os_error);

 private:
  int os_error_;
  std::string file_name_;
};

// A shown text that does not read back as a number.
class ConversionError : public Error {
 public:
  explicit ConversionError(const std::string& text_utf8);
};

}  // namespace k5
