// Just enough JSON writing for the machine-readable results.
#pragma once

#include <string>
#include <string_view>

namespace k5 {

// A JSON string literal (with its quotes) from UTF-8 text; control characters
// are written as \u00XX.
std::string JsonString(std::string_view utf8);

// A number; non-finite values (which JSON cannot hold) are written as null.
std::string JsonNumber(double value);

}  // namespace k5
