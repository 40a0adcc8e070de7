#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

#include "platform/errors.h"

namespace k5 {
namespace {

// One converter per direction, opened on first use. The program is single
// threaded, but tests and benchmarks may not be: the mutex keeps iconv's state safe.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts `in`; an input sequence that does not convert is replaced by "?"
  // and skipped (one byte, or the bytes iconv reports as one character).
  std::string Run(std::string_view in, bool utf8_input) {
    std::lock_guard lock(mutex_);
    std::string out;
    if (cd_ == reinterpret_cast<iconv_t>(-1) || Cp932Faults::converter_missing) {
      for (unsigned char c : in) out += c < 0x80 ? static_cast<char>(c) : '?';
      return out;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.reserve(in.size() * 2 + 4);
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char buffer[1024];
    while (src_left > 0) {
      char* dst = buffer;
      size_t dst_left = sizeof buffer;
      size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out.append(buffer, dst - buffer);
      if (rc != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: one unconvertible character; skip it whole.
      size_t skip = 1;
      if (utf8_input) {
        auto lead = static_cast<unsigned char>(*src);
        size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // Only skip continuation bytes that are really there.
        while (skip < len && skip < src_left &&
               (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80)
          ++skip;
      } else {
        auto lead = static_cast<unsigned char>(*src);
        bool is_lead = IsCp932LeadByte(lead);
        if (is_lead && src_left >= 2 && static_cast<unsigned char>(src[1]) >= 0x40) skip = 2;
      }
      out += '?';
      src += skip;
      src_left -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
  std::mutex mutex_;
};

}  // namespace

std::string ToUtf8(std::string_view cp932) {
  static Converter converter("UTF-8", "CP932");
  return converter.Run(cp932, false);
}

std::string ToCp932(std::string_view utf8) {
  static Converter converter("CP932", "UTF-8");
  return converter.Run(utf8, true);
}

std::string Cp932ConverterSource() { return "C ライブラリの gconv モジュール"; }

}  // namespace k5
