// CP932 <-> UTF-8 on arbitrary bytes: never crashes, and UTF-8 from CP932 is
// always convertible back without growing out of bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/cp932.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string utf8 = k5::ToUtf8(bytes);
  std::string back = k5::ToCp932(utf8);
  // Every CP932 character is at most 2 bytes; "?" replaces what did not convert.
  if (back.size() > bytes.size() * 2 + 2) std::abort();
  k5::ToCp932(bytes);
  return 0;
}
