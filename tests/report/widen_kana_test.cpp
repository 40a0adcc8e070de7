#include "report/widen_kana.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/cp932.h"
#include "../support/fault_switches.h"

namespace k5 {
namespace {

struct KanaCase {
  const char* what;
  std::string in;   // CP932
  std::string out;  // CP932
};

std::string Sjis(const char* utf8) { return ToCp932(utf8); }

TEST(WidenKana, Table) {
  const KanaCase cases[] = {
      {"empty", "", ""},
      {"ascii", "PCI Bus 0x1F ~", "PCI Bus 0x1F ~"},
      {"full width passes", Sjis("ディスプレイ 亜"), Sjis("ディスプレイ 亜")},
      {"marks fold", Sjis("ﾃﾞｨｽﾌﾟﾚｲ"), Sjis("ディスプレイ")},
      {"ga", Sjis("ｶﾞ"), Sjis("ガ")},
      {"ba", Sjis("ﾊﾞ"), Sjis("バ")},
      {"pa", Sjis("ﾊﾟ"), Sjis("パ")},
      {"full ka and half mark", "\x83\x4A\xDE", Sjis("ガ")},
      {"0x80 and 0xA0 stay", "\x80\xA0", "\x80\xA0"},
      {"after a lead-valued second byte", "\x88\x9F\xB1", "\x88\x9F\xB1"},
      {"after a full-width a", "\x83\x41\xB1", "\x83\x41\x83\x41"},
      {"second byte in kana range", "\x8C\xD3", "\x8C\xD3"},
      {"punctuation", Sjis("｢ｱ｣､｡･ｰ"), Sjis("「ア」、。・ー")},
      // A mark with nothing to voice stays readable as its own sign.
      {"mark at start", Sjis("ﾞｱ"), Sjis("゛ア")},
      {"mark after u", Sjis("ｳﾞ"), Sjis("ウ゛")},
      {"handakuten outside ha row", Sjis("ﾀﾟ"), Sjis("タ゜")},
      {"second mark", Sjis("ｶﾞﾞ"), Sjis("ガ゛")},
      {"small tsu is not tsu", Sjis("ｯﾞ"), Sjis("ッ゛")},
      {"after ascii", Sjis("Aﾟ"), Sjis("A゜")},
      // The bytes 0x83 0x4A end the output but are the tail of 茎 and a "J".
      {"tail bytes are not a kana", "\x88\x83J\xDE", "\x88\x83J\x81\x4A"},
  };
  for (const auto& c : cases) EXPECT_EQ(WIDEN_KANA(c.in), c.out) << c.what;
}

// The 63 half-width katakana and their full-width forms, as the two tables
// give them, position by position.
struct KanaPair {
  uint8_t half;
  uint16_t full;
};
constexpr KanaPair kPairs[63] = {
    {0xB1, 0x8341}, {0xB2, 0x8343}, {0xB3, 0x8345}, {0xB4, 0x8347}, {0xB5, 0x8349}, {0xB6, 0x834A},
    {0xB7, 0x834C}, {0xB8, 0x834E}, {0xB9, 0x8350}, {0xBA, 0x8352}, {0xBB, 0x8354}, {0xBC, 0x8356},
    {0xBD, 0x8358}, {0xBE, 0x835A}, {0xBF, 0x835C}, {0xC0, 0x835E}, {0xC1, 0x8360}, {0xC2, 0x8363},
    {0xC3, 0x8365}, {0xC4, 0x8367}, {0xC5, 0x8369}, {0xC6, 0x836A}, {0xC7, 0x836B}, {0xC8, 0x836C},
    {0xC9, 0x836D}, {0xCA, 0x836E}, {0xCB, 0x8371}, {0xCC, 0x8374}, {0xCD, 0x8377}, {0xCE, 0x837A},
    {0xCF, 0x837D}, {0xD0, 0x837E}, {0xD1, 0x8380}, {0xD2, 0x8381}, {0xD3, 0x8382}, {0xD4, 0x8384},
    {0xD5, 0x8386}, {0xD6, 0x8388}, {0xD7, 0x8389}, {0xD8, 0x838A}, {0xD9, 0x838B}, {0xDA, 0x838C},
    {0xDB, 0x838D}, {0xDC, 0x838F}, {0xA6, 0x8392}, {0xDD, 0x8393}, {0xA7, 0x8340}, {0xA8, 0x8342},
    {0xA9, 0x8344}, {0xAA, 0x8346}, {0xAB, 0x8348}, {0xAC, 0x8383}, {0xAD, 0x8385}, {0xAE, 0x8387},
    {0xAF, 0x8362}, {0xB0, 0x815B}, {0xA4, 0x8141}, {0xA1, 0x8142}, {0xDE, 0x814A}, {0xDF, 0x814B},
    {0xA5, 0x8145}, {0xA2, 0x8175}, {0xA3, 0x8176},
};

std::string Bytes(uint16_t code) {
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

TEST(WidenKana, EveryHalfWidthKanaHasItsFullWidthForm) {
  std::string all_half, all_full;
  for (int pos = 0; pos < 63; ++pos) {
    const KanaPair& p = kPairs[pos];
    // The two marks alone keep their full-width sign (see "mark at start").
    EXPECT_EQ(WIDEN_KANA(std::string(1, static_cast<char>(p.half))), Bytes(p.full)) << "position " << pos + 1;
    if (p.half != 0xDE && p.half != 0xDF) {
      all_half += static_cast<char>(p.half);
      all_full += Bytes(p.full);
    }
  }
  EXPECT_EQ(WIDEN_KANA(all_half), all_full);  // 61 in a row, no state between them
}

TEST(WidenKana, VoicedAndSemiVoicedForms) {
  // Positions 6 to 20 (カ to ト) and 26 to 30 (ハ to ホ) take ﾞ; 26 to 30 take ﾟ.
  for (int pos = 1; pos <= 63; ++pos) {
    const KanaPair& p = kPairs[pos - 1];
    const bool voiced = (pos >= 6 && pos <= 20) || (pos >= 26 && pos <= 30);
    const bool semi = pos >= 26 && pos <= 30;
    const std::string half(1, static_cast<char>(p.half));
    if (voiced) {
      EXPECT_EQ(WIDEN_KANA(half + "\xDE"), Bytes(p.full + 1)) << "position " << pos << " with the voiced mark";
      EXPECT_EQ(WIDEN_KANA(Bytes(p.full) + "\xDE"), Bytes(p.full + 1)) << "full-width position " << pos;
    }
    if (semi) EXPECT_EQ(WIDEN_KANA(half + "\xDF"), Bytes(p.full + 2)) << "position " << pos << " with the semi-voiced mark";
    // Nothing else is voiced: the mark stays beside the katakana.
    if (!voiced && p.half != 0xDE && p.half != 0xDF)
      EXPECT_EQ(WIDEN_KANA(half + "\xDE"), Bytes(p.full) + "\x81\x4A") << "position " << pos;
    if (!semi && p.half != 0xDE && p.half != 0xDF)
      EXPECT_EQ(WIDEN_KANA(half + "\xDF"), Bytes(p.full) + "\x81\x4B") << "position " << pos;
  }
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
  std::string without, mark;
  {
    test::FaultSwitchesOff faults_off;
    Cp932Faults::converter_missing = true;
    without = WIDEN_KANA(every);
    mark = WIDEN_KANA("\xCA\xDF");  // ﾊﾟ
  }
  EXPECT_EQ(without, Sjis("。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
                       "ハヒフヘホマミムメモヤユヨラリルレロワン゛゜"));
  EXPECT_EQ(mark, "\x83\x70");  // パ
}

}  // namespace
}  // namespace k5
