#include "platform/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace k5 {
namespace {

// The three wordings of the platform's input/output errors, each followed by
// the file's name; the third carries the error number.
TEST(IoErrors, WordingsNameTheFile) {
  struct {
    int error;
    const char* starts;
  } const cases[] = {
      {ENOENT, "ファイルが見つかりません: "},
      {EACCES, "ファイルへのアクセスが拒否されました: "},
      {EPERM, "ファイルへのアクセスが拒否されました: "},
      {EROFS, "ファイルへのアクセスが拒否されました: "},
      {EIO, "I/O エラー (5)"},
      {ENOSPC, "I/O エラー (28)"},
  };
  for (const auto& c : cases) {
    const std::string message = IoError(c.error, "K5I7.BMP").what();
    EXPECT_EQ(message.rfind(c.starts, 0), 0u) << message;
    EXPECT_EQ(message.substr(message.size() - 10), ": K5I7.BMP") << message;
  }
}

}  // namespace
}  // namespace k5
