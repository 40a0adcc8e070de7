// The system as the desktop program sees it: the Windows sources plus the
// primary display's mode (a headless run describes no display, as on Linux).
#pragma once

#include "platform/win/system_source_win.h"

namespace k5 {

class DesktopSystemSource : public WinSystemSource {
 public:
  RegistryHive ReadRegistry() override;
};

}  // namespace k5
