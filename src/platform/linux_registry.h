// The old registry layout synthesised from a running Linux system: one device
// node per PCI device, disk, optical drive and input device, a system-board
// node with the BIOS and machine texts, the display mode (when the front end
// knows one) and the operating system's name and version. Everything is read
// below `root`, so that tests run it on a fixture tree.
#pragma once

#include <optional>
#include <string>

#include "platform/registry.h"

namespace k5 {

struct DisplaySettings {
  int width = 0;
  int height = 0;
  int refresh_hz = 0;  // 0: not known
  int bits_per_pixel = 0;
};

// What the kernel says about the machine outside the file tree (UTF-8).
struct MachineFacts {
  std::string host_name;
  std::string kernel_release;  // uname release
  std::string machine;         // uname machine, e.g. x86_64
};

MachineFacts LiveMachineFacts();

// Files that are missing, unreadable, empty, not UTF-8, carrying NUL bytes or
// overlong never stop the filling: the value is left out, cut, or has "?" where
// a character does not convert to CP932.
RegistryHive FillRegistryFromLinux(const std::string& root, const MachineFacts& facts,
                                   const std::optional<DisplaySettings>& display);

}  // namespace k5
