// CP932 through the system's code page 932 tables, with the same rule as the
// POSIX build: a sequence that does not convert becomes one "?".
#include <windows.h>

#include <vector>

#include "platform/cp932.h"
#include "platform/cp932_wide.h"
#include "platform/errors.h"

namespace k5 {
namespace {

// One unit per single byte (index b) and per two-byte sequence (index 256 +
// lead * 256 + trail); 0 where the sequence does not convert.
class Table {
 public:
  Table() : units_(256 + 65536, 0) {
    for (int b = 0; b < 256; ++b) {
      if (IsCp932LeadByte(static_cast<unsigned char>(b))) continue;
      char in[1] = {static_cast<char>(b)};
      units_[b] = Convert(in, 1);
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsCp932LeadByte(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        units_[256 + lead * 256 + trail] = Convert(in, 2);
      }
    }
  }
  char16_t Single(unsigned char b) const { return units_[b]; }
  char16_t Double(unsigned char lead, unsigned char trail) const {
    return units_[256 + lead * 256 + trail];
  }

 private:
  static char16_t Convert(const char* in, int len) {
    wchar_t out[4];
    int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, in, len, out, 4);
    if (n != 1) return 0;
    // NUL is a character of its own; only a real mapping counts.
    if (out[0] == 0 && !(len == 1 && in[0] == 0)) return 0;
    return static_cast<char16_t>(out[0]);
  }
  std::vector<char16_t> units_;
};

const Table& TheTable() {
  static const Table table;
  return table;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The next code point of `in` at `i`, or -1 for a broken sequence (which
// then spans the lead byte and the continuation bytes that follow it).
long NextCodePoint(std::string_view in, size_t& i) {
  auto lead = static_cast<unsigned char>(in[i]);
  size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (len == 1) {
    ++i;
    return lead;
  }
  size_t have = 1;
  while (have < (len ? len : 4) && i + have < in.size() &&
         (static_cast<unsigned char>(in[i + have]) & 0xC0) == 0x80)
    ++have;
  if (len == 0 || have != len) {
    i += len == 0 ? 1 : have;
    return -1;
  }
  long c = lead & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) c = c << 6 | (static_cast<unsigned char>(in[i + k]) & 0x3F);
  i += len;
  static const long kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  return c;
}

}  // namespace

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
      if (i + 1 < n && p[i + 1] >= 0x40) ++i;
      out[written++] = unit != 0 ? unit : u'?';
      continue;
    }
    char16_t unit = table.Single(b);
    out[written++] = unit != 0 || b == 0 ? unit : u'?';
  }
  return written;
}

std::string ToUtf8(std::string_view cp932) {
  std::vector<char16_t> units(cp932.size() + 1);
  size_t n = Cp932ToUtf16(cp932, units.data());
  std::string out;
  out.reserve(n * 3);
  for (size_t i = 0; i < n; ++i) AppendUtf8(out, units[i]);
  return out;
}

std::string ToCp932(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    long c = NextCodePoint(utf8, i);
    if (c < 0) {
      out += '?';
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    wchar_t wide[2];
    int len = 1;
    if (c >= 0x10000) {
      wide[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      wide[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      len = 2;
    } else {
      wide[0] = static_cast<wchar_t>(c);
    }
    char bytes[4];
    BOOL used_default = FALSE;
    int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide, len, bytes, sizeof bytes, nullptr,
                                &used_default);
    if (n <= 0 || used_default) {
      out += '?';
    } else {
      out.append(bytes, static_cast<size_t>(n));
    }
  }
  return out;
}

std::string Cp932ConverterSource() { return "コードページ 932"; }

}  // namespace k5
