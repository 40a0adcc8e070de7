/*
 * Writes text to the system clipboard in three formats and reads one format back as raw bytes.
 * Both directions retry the open, and once it succeeds they close the clipboard before leaving.
 */
#include "win/clipboard.h"

#include <cstring>

#include "platform/cp932.h"
#include "win/app_setup.h"

namespace k5 {
namespace {

// Another program may hold the clipboard for a moment: try a few times.
bool OpenWithRetry(HWND owner) {
  for (int i = 0; i < 10; ++i) {
    if (OpenClipboard(owner)) return true;
    Sleep(20);
  }
  return false;
}

bool Put(UINT format, const void* data, size_t bytes) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory) return false;
  std::memcpy(GlobalLock(memory), data, bytes);
  GlobalUnlock(memory);
  if (SetClipboardData(format, memory)) return true;
  // After a successful hand-over the system owns the block, so it is freed here only on failure.
  GlobalFree(memory);
  return false;
}

}  // namespace

void WinClipboard::SetText(const std::string& cp932) {
  if (!OpenWithRetry(owner_)) throw ClipboardError("クリップボードを開けません");
  std::wstring wide = W(ToUtf8(cp932));
  const LCID japanese = 0x0411;
  // The first failure skips the remaining formats, yet the clipboard is still closed before the
  // throw.
  bool ok = EmptyClipboard() && Put(CF_TEXT, cp932.c_str(), cp932.size() + 1) &&
            Put(CF_LOCALE, &japanese, sizeof japanese) &&
            Put(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  CloseClipboard();
  if (!ok) throw ClipboardError("クリップボードに書き込めません");
}

std::optional<std::string> ClipboardBytes(UINT format) {
  if (!OpenWithRetry(nullptr)) return std::nullopt;
  std::optional<std::string> out;
  if (HANDLE data = GetClipboardData(format)) {
    const char* p = static_cast<const char*>(GlobalLock(data));
    size_t size = GlobalSize(data);
    if (p) {
      if (format == CF_UNICODETEXT) {
        // Steps by whole UTF-16 units, so the zero high byte of "A" does not end the text: 41 00
        // 00 00 gives n = 2.
        size_t n = 0;
        while (n + 1 < size && (p[n] || p[n + 1])) n += 2;
        out.emplace(p, n);
      } else if (format == CF_TEXT) {
        out.emplace(p, strnlen(p, size));
      } else {
        out.emplace(p, size);
      }
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return out;
}

}  // namespace k5
