// Text bytes inside the program are Shift-JIS (code page 932): widths, cuts and
// positions count bytes. These convert at the edges (drawing, widgets, output).
#pragma once

#include <string>
#include <string_view>

namespace k5 {

// CP932 bytes to UTF-8. Bytes that do not convert become "?".
std::string ToUtf8(std::string_view cp932);

// UTF-8 to CP932 bytes. Characters that CP932 cannot hold (and broken UTF-8)
// become "?".
std::string ToCp932(std::string_view utf8);

}  // namespace k5
