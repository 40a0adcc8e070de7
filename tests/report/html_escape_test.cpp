/*
 * Runs HtmlEscape over a table of CP932 byte strings, expecting <, > and & to become entities and
 * all other bytes to come back unchanged.
 */
#include "report/html_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace k5 {
namespace {

TEST(HtmlEscape, MarkupCharactersBecomeEntitiesAndDoubleByteCharactersStay) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // A lead byte must not swallow a following <, which is no valid trail byte. The NUL row gives
  // explicit lengths because a plain literal would end at the NUL: 6 is a, NUL and four bytes of
  // &lt;.
  const Case cases[] = {
      {"folder name", "/home/u/a<b>&c", "/home/u/a&lt;b&gt;&amp;c"},
      {"script", "<script>x</script>", "&lt;script&gt;x&lt;/script&gt;"},
      {"plain", "GenuineIntel(6/5/2:448.27MHz)", "GenuineIntel(6/5/2:448.27MHz)"},
      // 0x5C trail bytes (the classic pitfall) pass untouched
      {"kanji with 0x5C trail", "\x95\x5C\x83\x5C", "\x95\x5C\x83\x5C"},
      {"kanji then <", "\x88\x9F<", "\x88\x9F&lt;"},
      {"half-width kana are single bytes", "\xB1<\xDF>", "\xB1&lt;\xDF&gt;"},
      {"broken pair: a lead byte before <", "\x81<b>", "\x81&lt;b&gt;"},
      {"lead byte at the end", "a&\x81", "a&amp;\x81"},
      {"NUL kept", std::string("a\0<", 3), std::string("a\0&lt;", 6)},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlEscape(c.in), c.out) << c.name;
}

}  // namespace
}  // namespace k5
