#include "platform/cp932.h"
#include "platform/errors.h"

namespace k5 {

void CheckCp932Converter() {
  // Both directions, with a roman numeral, a full-width and a half-width kana.
  static const std::string probe_utf8 = "Pass \u2160 \u30A2\uFF71";
  static const std::string probe_cp932 = "Pass \x87\x54 \x83\x41\xB1";
  if (Cp932Faults::converter_missing || ToCp932(probe_utf8) != probe_cp932 || ToUtf8(probe_cp932) != probe_utf8)
    throw Error("CP932 の文字コード変換がこのシステムにありません（" + Cp932ConverterSource() +
                "）。KAVRO5 の文字はすべて CP932 なので、起動できません。");
}

}  // namespace k5
