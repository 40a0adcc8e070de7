// A report names the computer and the folder it ran in, which often name the
// user. Before a run is published those two values can be hidden; every other
// byte of the report stays as it was.
#pragma once

#include <string>
#include <string_view>

namespace k5 {

// What a hidden value reads instead: plain ASCII, so it is the same in CP932 and UTF-8.
inline constexpr char kHiddenValue[] = "(hidden)";

// Whether `line` (without its line end) is a "# Computer Name" or "# Current Dir" line.
bool IsPrivateLine(std::string_view line);

// `line` with the value after its label's ':' replaced; other lines unchanged.
std::string HidePrivateValue(std::string_view line);

// The text (CP932 or UTF-8, any line ends) with the value of every such line
// replaced; line ends and all other lines kept byte for byte.
std::string HidePrivateValues(std::string_view text);

}  // namespace k5
