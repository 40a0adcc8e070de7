// Kana widening on arbitrary CP932 bytes. Read as the widening reads (a lead
// byte takes the next byte with it, wherever it stands), the result holds no
// half-width kana any more, and widening it again changes nothing. Each byte
// gives at most two, and only a voicing mark may vanish into the kana before it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/widen_kana.h"

namespace {

bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || c >= 0xE0; }

bool HasHalfWidthKana(std::string_view text) {
  int countdown = 0;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (IsLead(c)) countdown = 2;
    if (countdown == 0 && c >= 0xA1 && c <= 0xDF) return true;
    if (countdown > 0) --countdown;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string wide = k5::WIDEN_KANA(text);
  size_t marks = 0;
  for (char ch : text)
    if (static_cast<unsigned char>(ch) == 0xDE || static_cast<unsigned char>(ch) == 0xDF) ++marks;
  if (wide.size() > 2 * size || wide.size() + marks < size) std::abort();
  if (HasHalfWidthKana(wide)) std::abort();
  if (k5::WIDEN_KANA(wide) != wide) std::abort();
  return 0;
}
