// Texts taken from the system (folder path, device and computer names) go into
// the HTML report as text, never as markup.
#pragma once

#include <string>
#include <string_view>

namespace k5 {

// `&`, `<` and `>` of a CP932 text as `&amp;`, `&lt;` and `&gt;`; every other
// byte unchanged. The second byte of a double-byte character is never touched.
std::string HtmlEscape(std::string_view cp932);

}  // namespace k5
