#include "platform/collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/cp932.h"
#include "platform/errors.h"

namespace k5 {
namespace {

// ICU's Japanese collation at tertiary strength on case-folded texts, for the order.
const icu::Collator& JapaneseCollator() {
  static const std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getJapanese(), status));
    if (U_FAILURE(status) || !c) throw Error("照合順序を初期化できません");
    c->setStrength(icu::Collator::TERTIARY);
    return c;
  }();
  return *collator;
}

icu::UnicodeString Folded(std::string_view cp932) {
  std::string utf8 = ToUtf8(cp932);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  text.foldCase();
  return text;
}

}  // namespace

int CompareTextIgnoreCase(std::string_view a, std::string_view b) {
  const icu::UnicodeString fa = Folded(a), fb = Folded(b);
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = JapaneseCollator().compare(fa, fb, status);
  if (U_FAILURE(status)) throw Error("照合に失敗しました");
  if (r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
  // The collator also equates kana types, widths and the like ("ア" and "ｱ",
  // "Ａ" and "A"); those texts are different lines, kept in a fixed order.
  const int8_t folded = fa.compareCodePointOrder(fb);
  return folded < 0 ? -1 : folded > 0 ? 1 : 0;
}

}  // namespace k5
