// The system source of the desktop program: the Linux registry filling plus the
// primary screen's display mode when there is a real display.
#pragma once

#include "platform/system_source.h"

namespace k5 {

class QtSystemSource : public LinuxSystemSource {
 protected:
  std::optional<DisplaySettings> Display() override;
};

}  // namespace k5
