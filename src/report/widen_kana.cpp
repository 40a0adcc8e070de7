#include "report/widen_kana.h"

#include <cstdint>

#include "platform/cp932.h"

namespace k5 {
namespace {

const std::string& KANA_HALF() {
  static const std::string kText = ToCp932("ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝｧｨｩｪｫｬｭｮｯｰ､｡ﾞﾟ･｢｣");
  return kText;
}

const std::string& KANA_FULL() {
  static const std::string kText = ToCp932(
      "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲンァィゥェォャュョッー、。゛゜・「」");
  return kText;
}

constexpr uint16_t kVoicedMark = 0x814A;      // ゛
constexpr uint16_t kSemiVoicedMark = 0x814B;  // ゜


// The plain kana of the カ, サ, タ and ハ rows (their voiced forms and the small
// ッ lie between them, so a range test would not do).
bool TakesVoicedMark(uint16_t code) {
  static constexpr uint16_t kRows[] = {0x834A, 0x834C, 0x834E, 0x8350, 0x8352,   // カ..コ
                                       0x8354, 0x8356, 0x8358, 0x835A, 0x835C,   // サ..ソ
                                       0x835E, 0x8360, 0x8363, 0x8365, 0x8367,   // タ..ト
                                       0x836E, 0x8371, 0x8374, 0x8377, 0x837A};  // ハ..ホ
  for (uint16_t k : kRows)
    if (k == code) return true;
  return false;
}

bool TakesSemiVoicedMark(uint16_t code) {
  return code == 0x836E || code == 0x8371 || code == 0x8374 || code == 0x8377 || code == 0x837A;
}

}  // namespace

std::string WIDEN_KANA(std::string_view text) {
  const std::string& half = KANA_HALF();
  const std::string& full = KANA_FULL();
  std::string out;
  out.reserve(text.size() * 2);
  int countdown = 0;
  // Where the output's last character begins, so that a mark only voices a
  // whole two-byte kana and never the tail of something else.
  size_t last_start = 0;
  bool open_lead = false;  // the output ends with a lead byte awaiting its partner

  auto append_raw = [&](unsigned char c) {
    if (open_lead) {
      open_lead = false;
    } else {
      last_start = out.size();
      open_lead = IsLeadByteValue(c);
    }
    out += static_cast<char>(c);
  };

  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (IsLeadByteValue(c)) countdown = 2;
    if (countdown == 0 && c >= 0xA1 && c <= 0xDF) {
      size_t pos = half.find(static_cast<char>(c));
      auto hi = static_cast<unsigned char>(full[2 * pos]);
      auto lo = static_cast<unsigned char>(full[2 * pos + 1]);
      uint16_t code = static_cast<uint16_t>(hi << 8 | lo);
      bool voiced = code == kVoicedMark;
      if (voiced || code == kSemiVoicedMark) {
        uint16_t last = 0;
        if (!open_lead && out.size() - last_start == 2)
          last = static_cast<uint16_t>(static_cast<unsigned char>(out[last_start]) << 8 |
                                       static_cast<unsigned char>(out[last_start + 1]));
        if (voiced ? TakesVoicedMark(last) : TakesSemiVoicedMark(last)) {
          uint16_t widened = static_cast<uint16_t>(last + (voiced ? 1 : 2));
          out[last_start] = static_cast<char>(widened >> 8);
          out[last_start + 1] = static_cast<char>(widened & 0xFF);
          if (countdown > 0) --countdown;
          continue;
        }
        // Nothing to voice: the mark stands on its own, full width.
      }
      if (open_lead) open_lead = false;  // a dangling lead byte ends here
      last_start = out.size();
      out += static_cast<char>(hi);
      out += static_cast<char>(lo);
    } else {
      append_raw(c);
    }
    if (countdown > 0) --countdown;
  }
  return out;
}

}  // namespace k5
