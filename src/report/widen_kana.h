// Half-width katakana in registry texts turned into their full-width forms, so
// that the reports read the same whichever form a driver's author chose.
#pragma once

#include <string>
#include <string_view>

namespace k5 {

// CP932 in, CP932 out. Voiced and semi-voiced marks fold into the kana before
// them; a mark with nothing to voice stays as its full-width sign.
std::string WIDEN_KANA(std::string_view text);

}  // namespace k5
