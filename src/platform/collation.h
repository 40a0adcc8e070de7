// Locale-aware text comparison with letter case ignored, for sorted lists that
// people read. One fixed collation (Japanese, as the program's users read it)
// so that a report lists its lines in the same order on every machine.
#pragma once

#include <string_view>

namespace k5 {

// < 0, 0 or > 0 for CP932 texts a and b. Case is ignored throughout (full
// Unicode case folding); width, kana type and accents still count. Equal
// means equal for every purpose, so it serves both order and duplicates.
int CompareTextIgnoreCase(std::string_view a, std::string_view b);

}  // namespace k5
