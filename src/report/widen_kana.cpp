#include "report/widen_kana.h"

#include <cstdint>

#include "platform/cp932.h"

namespace k5 {
namespace {

// The two tables as CP932 bytes, so that widening never depends on the C
// library's converter: the n-th half-width kana widens to the n-th pair.
const std::string& KANA_HALF() {
  static const std::string kText =
      "\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBB\xBC\xBD\xBE\xBF"  // ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿ
      "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE"  // ﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎ
      "\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xA6"  // ﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦ
      "\xDD\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF\xB0\xA4\xA1\xDE\xDF"  // ﾝｧｨｩｪｫｬｭｮｯｰ､｡ﾞﾟ
      "\xA5\xA2\xA3";  // ･｢｣
  return kText;
}

const std::string& KANA_FULL() {
  static const std::string kText =
      "\x83\x41\x83\x43\x83\x45\x83\x47\x83\x49\x83\x4A\x83\x4C\x83\x4E"  // アイウエオカキク
      "\x83\x50\x83\x52\x83\x54\x83\x56\x83\x58\x83\x5A\x83\x5C\x83\x5E"  // ケコサシスセソタ
      "\x83\x60\x83\x63\x83\x65\x83\x67\x83\x69\x83\x6A\x83\x6B\x83\x6C"  // チツテトナニヌネ
      "\x83\x6D\x83\x6E\x83\x71\x83\x74\x83\x77\x83\x7A\x83\x7D\x83\x7E"  // ノハヒフヘホマミ
      "\x83\x80\x83\x81\x83\x82\x83\x84\x83\x86\x83\x88\x83\x89\x83\x8A"  // ムメモヤユヨラリ
      "\x83\x8B\x83\x8C\x83\x8D\x83\x8F\x83\x92\x83\x93\x83\x40\x83\x42"  // ルレロワヲンァィ
      "\x83\x44\x83\x46\x83\x48\x83\x83\x83\x85\x83\x87\x83\x62\x81\x5B"  // ゥェォャュョッー
      "\x81\x41\x81\x42\x81\x4A\x81\x4B\x81\x45\x81\x75\x81\x76";  // 、。゛゜・「」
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
      if (pos == std::string::npos || 2 * pos + 1 >= full.size()) {  // not in the tables: as it stands
        append_raw(c);
        if (countdown > 0) --countdown;
        continue;
      }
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
