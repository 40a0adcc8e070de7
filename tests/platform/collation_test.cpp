#include "platform/collation.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"

namespace k5 {
namespace {

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Equal means equal but for letter case: texts the Japanese collation merely
// ranks alike are different texts, in one fixed order either way round.
TEST(Collation, EqualOnlyButForLetterCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } const cases[] = {
      {"Display A", "DISPLAY A", true},
      {"ｄｉｓｐｌａｙ", "ＤＩＳＰＬＡＹ", true},  // full-width letters have case too
      {"ディスプレイ", "ディスプレイ", true},
      {"ディスプレイ", "でぃすぷれい", false},  // katakana against hiragana with small kana
      {"Ａ", "A", false},                       // full against half width
      {"ア", "ｱ", false},
      {"Display A", "Display B", false},
  };
  for (const auto& c : cases) {
    const std::string a = ToCp932(c.a), b = ToCp932(c.b);
    const int ab = CompareTextIgnoreCase(a, b), ba = CompareTextIgnoreCase(b, a);
    EXPECT_EQ(ab == 0, c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(Sign(ab), -Sign(ba)) << c.a << " / " << c.b;
  }
  // The Japanese order itself stays: kana before kanji, "a" before "B".
  EXPECT_LT(CompareTextIgnoreCase(ToCp932("あ"), ToCp932("亜")), 0);
  EXPECT_LT(CompareTextIgnoreCase("a", "B"), 0);
}

}  // namespace
}  // namespace k5
