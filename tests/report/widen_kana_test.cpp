#include "report/widen_kana.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"

namespace k5 {
namespace {

struct KanaCase {
  const char* what;
  std::string in;   // CP932
  std::string out;  // CP932
};

std::string J(const char* utf8) { return ToCp932(utf8); }

TEST(WidenKana, Table) {
  const KanaCase cases[] = {
      {"empty", "", ""},
      {"ascii", "PCI Bus 0x1F ~", "PCI Bus 0x1F ~"},
      {"full width passes", J("ディスプレイ 亜"), J("ディスプレイ 亜")},
      {"marks fold", J("ﾃﾞｨｽﾌﾟﾚｲ"), J("ディスプレイ")},
      {"ga", J("ｶﾞ"), J("ガ")},
      {"ba", J("ﾊﾞ"), J("バ")},
      {"pa", J("ﾊﾟ"), J("パ")},
      {"full ka and half mark", "\x83\x4A\xDE", J("ガ")},
      {"0x80 and 0xA0 stay", "\x80\xA0", "\x80\xA0"},
      {"after a lead-valued second byte", "\x88\x9F\xB1", "\x88\x9F\xB1"},
      {"after a full-width a", "\x83\x41\xB1", "\x83\x41\x83\x41"},
      {"second byte in kana range", "\x8C\xD3", "\x8C\xD3"},
      {"punctuation", J("｢ｱ｣､｡･ｰ"), J("「ア」、。・ー")},
      // A mark with nothing to voice stays readable as its own sign.
      {"mark at start", J("ﾞｱ"), J("゛ア")},
      {"mark after u", J("ｳﾞ"), J("ウ゛")},
      {"handakuten outside ha row", J("ﾀﾟ"), J("タ゜")},
      {"second mark", J("ｶﾞﾞ"), J("ガ゛")},
      {"small tsu is not tsu", J("ｯﾞ"), J("ッ゛")},
      {"after ascii", J("Aﾟ"), J("A゜")},
      // The bytes 0x83 0x4A end the output but are the tail of 茎 and a "J".
      {"tail bytes are not a kana", "\x88\x83J\xDE", "\x88\x83J\x81\x4A"},
  };
  for (const auto& c : cases) EXPECT_EQ(WIDEN_KANA(c.in), c.out) << c.what;
}

TEST(WidenKana, LongTextConvertedWhole) {
  std::string in(256, '\xB1');  // ｱ
  in += "\xCA\xDF";             // ﾊﾟ at byte 257
  std::string out = WIDEN_KANA(in);
  std::string expected;
  for (int i = 0; i < 256; ++i) expected += "\x83\x41";
  expected += "\x83\x70";
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace k5

namespace k5 {
namespace {

// The tables are the program's own bytes: without the C library's CP932
// converter every half-width kana still widens, and nothing is read outside them.
TEST(WidenKana, WorksWithoutTheConverter) {
  std::string every;  // 0xA1 to 0xDF: no kana stands before a mark here
  for (int c = 0xA1; c <= 0xDF; ++c) every += static_cast<char>(c);
  Cp932Faults::converter_missing = true;
  const std::string without = WIDEN_KANA(every);
  const std::string mark = WIDEN_KANA("\xCA\xDF");  // ﾊﾟ
  Cp932Faults::converter_missing = false;
  EXPECT_EQ(without, J("。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
                       "ハヒフヘホマミムメモヤユヨラリルレロワン゛゜"));
  EXPECT_EQ(mark, "\x83\x70");  // パ
}

}  // namespace
}  // namespace k5
