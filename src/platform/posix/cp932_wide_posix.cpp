/*
 * Converts CP932 text to UTF-16 by table lookup. The table is filled through iconv once, on first
 * use or by PrepareCp932ToUtf16, and only read afterwards. The conversion walks the bytes, takes
 * one or two per character and writes a single unit for it, "?" where there is no mapping.
 */
#include "platform/cp932_wide.h"

#include <iconv.h>

#include <cstdint>
#include <vector>

#include "platform/cp932.h"

namespace k5 {
namespace {

// One unit per single byte (index b) and per two-byte sequence (index 256 +
// lead * 256 + trail); 0 where the sequence does not convert.
class Table {
 public:
  // The highest index, 256 + 255 * 256 + 255 = 65791, still fits, so Double needs no range check.
  Table() : units_(256 + 65536, 0) {
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      // Without a converter only ASCII maps; other bytes and pairs stay 0 and come out as "?".
      for (int b = 0; b < 0x80; ++b) units_[b] = static_cast<char16_t>(b);
      return;
    }
    for (int b = 0; b < 256; ++b) {
      if (IsCp932LeadByte(static_cast<unsigned char>(b))) continue;
      unsigned char in[1] = {static_cast<unsigned char>(b)};
      units_[b] = Convert(cd, in, 1);
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsCp932LeadByte(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        unsigned char in[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
        units_[256 + lead * 256 + trail] = Convert(cd, in, 2);
      }
    }
    iconv_close(cd);
  }

  char16_t Single(unsigned char b) const { return units_[b]; }
  char16_t Double(unsigned char lead, unsigned char trail) const {
    return units_[256 + lead * 256 + trail];
  }

 private:
  // The character's one UTF-16 unit, or 0 (CP932 lies wholly in the BMP).
  static char16_t Convert(iconv_t cd, unsigned char* in, size_t len) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char out[8];
    char* src = reinterpret_cast<char*>(in);
    char* dst = out;
    size_t src_left = len, dst_left = sizeof out;
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) return 0;
    if (src_left != 0 || sizeof out - dst_left != 2) return 0;
    return static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                 static_cast<unsigned char>(out[1]) << 8);
  }

  std::vector<char16_t> units_;
};

const Table& TheTable() {
  static const Table table;
  return table;
}

}  // namespace

void PrepareCp932ToUtf16() { TheTable(); }

// Writes at most one unit per input byte, so `out` needs room for cp932.size() units; no
// terminator is added.
size_t Cp932ToUtf16(std::string_view cp932, char16_t* out) {
  const Table& table = TheTable();
  const auto* p = reinterpret_cast<const unsigned char*>(cp932.data());
  const size_t n = cp932.size();
  size_t written = 0;
  for (size_t i = 0; i < n; ++i) {
    unsigned char b = p[i];
    if (IsCp932LeadByte(b)) {
      // A broken pair is one unknown character, as ToUtf8 counts it.
      char16_t unit = i + 1 < n ? table.Double(b, p[i + 1]) : 0;
      // A trail below 0x40 is left for the next round: 0x81 0x20 gives "?" and then a space.
      if (i + 1 < n && p[i + 1] >= 0x40) ++i;
      out[written++] = unit != 0 ? unit : u'?';
      continue;
    }
    char16_t unit = table.Single(b);
    // 0 marks a missing mapping, but a NUL byte really is U+0000 and passes through.
    out[written++] = unit != 0 || b == 0 ? unit : u'?';
  }
  return written;
}

}  // namespace k5
