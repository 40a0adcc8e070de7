// Locale-aware text comparison with letter case ignored, for sorted lists that
// people read. One fixed collation (Japanese, as the program's users read it)
// so that a report lists its lines in the same order on every machine.
#pragma once

#include <string_view>

namespace k5 {

// < 0, 0 or > 0 for CP932 texts a and b, in the Japanese order. Case is
// ignored throughout (full Unicode case folding); 0 means the texts are equal
// but for letter case, so it serves both order and duplicates. Texts the
// collation ranks alike but that differ otherwise (kana type, width) follow
// each other in code-point order of their case-folded forms.
int CompareTextIgnoreCase(std::string_view a, std::string_view b);

}  // namespace k5
