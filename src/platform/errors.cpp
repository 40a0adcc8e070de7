#include "platform/errors.h"

#include <cerrno>
#include <cstring>

namespace k5 {

std::string IoError::Wording(int os_error) {
  switch (os_error) {
    case ENOENT:
      return "ファイルが見つかりません";
    case EACCES:
    case EPERM:
    case EROFS:
      return "ファイルへのアクセスが拒否されました";
    default: {
      // The code alone means little to a user on Linux: add the system's text.
      std::string text = "I/O エラー (" + std::to_string(os_error) + ")";
      if (os_error > 0) text += " " + std::string(std::strerror(os_error));
      return text;
    }
  }
}

IoError::IoError(int os_error, const std::string& file_name)
    : Error(Wording(os_error) + ": " + file_name), os_error_(os_error), file_name_(file_name) {}

ConversionError::ConversionError(const std::string& text_utf8)
    : Error("'" + text_utf8 + "' は有効な浮動小数点数ではありません") {}

}  // namespace k5
