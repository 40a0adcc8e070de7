// The Japanese order from the system's own tables. Case is ignored; width,
// kana type and accents still count, and texts that the table ranks equal
// but that differ are put in code order, so that equal means identical
// after case folding, as on the POSIX build.
#include <windows.h>

#include "platform/collation.h"
#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/win/wide.h"

namespace k5 {

int CompareTextIgnoreCase(std::string_view a, std::string_view b) {
  std::wstring wa = Widen(ToUtf8(a)), wb = Widen(ToUtf8(b));
  int r = CompareStringEx(L"ja-JP", NORM_IGNORECASE, wa.data(), static_cast<int>(wa.size()), wb.data(),
                          static_cast<int>(wb.size()), nullptr, nullptr, 0);
  if (r == 0) throw Error("照合に失敗しました");
  if (r != CSTR_EQUAL) return r == CSTR_LESS_THAN ? -1 : 1;
  // The table may call different texts equal (ignorable characters): only
  // texts that are the same letter for letter, case aside, are equal.
  CharLowerBuffW(wa.data(), static_cast<DWORD>(wa.size()));
  CharLowerBuffW(wb.data(), static_cast<DWORD>(wb.size()));
  return wa < wb ? -1 : wa > wb ? 1 : 0;
}

}  // namespace k5
