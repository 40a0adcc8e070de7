// CP932 bytes to UTF-16 through a table built once: the canvas converts every
// text it measures or draws, and that must cost next to nothing.
#pragma once

#include <cstddef>
#include <string_view>

namespace k5 {

// Writes one UTF-16 unit per character of `cp932` to `out` (which must hold
// cp932.size() units) and returns how many were written. A byte that starts no
// valid character, or a lead byte without its trail byte, becomes "?".
size_t Cp932ToUtf16(std::string_view cp932, char16_t* out);

// Builds the table (some 11,600 converter calls) now rather than at the first
// text: the program calls it at start, so that no timed pass pays for it.
void PrepareCp932ToUtf16();

}  // namespace k5
