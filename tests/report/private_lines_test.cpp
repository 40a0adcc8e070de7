/*
 * Checks that HidePrivateValues replaces the computer name and current folder with (hidden) and
 * returns the rest of the text unchanged.
 */
#include "report/private_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace k5 {
namespace {

TEST(PrivateLines, OnlyTheTwoValuesAreHiddenEverythingElseStaysByteForByte) {
  // CR LF, LF and a lone CR must each survive, as must a last line without an ending. A label
  // counts only at the start of a line; with nothing after its colon, it still gains a space and
  // (hidden).
  struct Case {
    std::string in, out;
  } cases[] = {
      {"# CPU          : x\r\n# Computer Name: \x83\x78\x83\x93\x83\x60\x8b\x40\r\n# Current Dir  : C:\\Users\\taro\r\n",
       "# CPU          : x\r\n# Computer Name: (hidden)\r\n# Current Dir  : (hidden)\r\n"},
      {"# Computer Name: box\n\n# Current Dir  : /home/u", "# Computer Name: (hidden)\n\n# Current Dir  : (hidden)"},
      {"# Current Dir  :\r# Computer Name:x\r", "# Current Dir  : (hidden)\r# Computer Name: (hidden)\r"},
      {"  # Computer Name: not a label here\n", "  # Computer Name: not a label here\n"},
      {"Display---: # Current Dir  : x\n", "Display---: # Current Dir  : x\n"},
      {"# Computer Names: other\n", "# Computer Names: other\n"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HidePrivateValues(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace k5
