#include "win/app_setup.h"

#include <commctrl.h>

#include "platform/win/wide.h"

namespace k5 {
namespace {
HINSTANCE g_instance = nullptr;
}

HINSTANCE AppInstance() { return g_instance ? g_instance : GetModuleHandleW(nullptr); }

void SetUpApplication(HINSTANCE instance) {
  g_instance = instance;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
}

HFONT MakeFont(const char* family_utf8, int pixel_height, bool bold, bool italic) {
  std::wstring family = Widen(family_utf8);
  return CreateFontW(-pixel_height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, FALSE, FALSE,
                     SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, family.c_str());
}

std::wstring W(const std::string& utf8) { return Widen(utf8); }

bool PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

}  // namespace k5
