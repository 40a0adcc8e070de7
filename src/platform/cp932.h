// Text bytes inside the program are Shift-JIS (code page 932): widths, cuts and
// positions count bytes. These convert at the edges (drawing, widgets, output).
#pragma once

#include <string>
#include <string_view>

namespace k5 {

// The lead-byte values that the byte-wise text routines skip by: 0x81-0x9F and
// 0xE0-0xFF.
inline bool IsLeadByteValue(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || c >= 0xE0; }
// The lead bytes of real CP932 characters: 0x81-0x9F and 0xE0-0xFC.
inline bool IsCp932LeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The text without the bytes of value 0x20 or below at either end.
inline std::string TrimLowBytes(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20) --e;
  return std::string(text.substr(b, e - b));
}

// Control bytes (below 0x20, and 0x7F) as '_', so that a name from outside
// (a folder, a disk) cannot split a report line or drive a terminal. No CP932
// or UTF-8 character holds such a byte, so the rest is left whole.
inline std::string ControlsAsUnderscores(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  return text;
}

// The C library's CP932 converter must be there and give the NEC characters
// (the roman numerals): without it every text outside ASCII would become "?".
// Raises Error saying so; called once at program start.
void CheckCp932Converter();
// Where this system's converter comes from, for the message that it is missing.
std::string Cp932ConverterSource();

// For tests: behave as a C library without the CP932 converter.
struct Cp932Faults {
  static inline bool converter_missing = false;
};

// CP932 bytes to UTF-8. Bytes that do not convert become "?".
std::string ToUtf8(std::string_view cp932);

// UTF-8 to CP932 bytes. Characters that CP932 cannot hold (and broken UTF-8)
// become "?".
std::string ToCp932(std::string_view utf8);

}  // namespace k5
