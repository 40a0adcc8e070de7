// Where the system-information block gets what it describes: a registry in the
// old layout filled afresh, the current folder and the processor's CPUID
// readings. Tests replace it; the Qt front end adds the display mode.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux_registry.h"
#include "platform/registry.h"

namespace k5 {

class SystemSource {
 public:
  virtual ~SystemSource() = default;
  // A hive describing the machine as it is now.
  virtual RegistryHive ReadRegistry() = 0;
  // The process's current folder (CP932).
  virtual std::string CurrentFolder() = 0;
  // CPUID leaf 0's registers and leaf 1's EAX; each may raise as a faulting
  // instruction would.
  virtual uint32_t CPUID_EBX() = 0;
  virtual uint32_t CPUID_EDX() = 0;
  virtual uint32_t CPUID_ECX() = 0;
  virtual uint32_t CPUID_SIGNATURE() = 0;
};

// The running Linux system under `root` ("/" normally), without a display.
class LinuxSystemSource : public SystemSource {
 public:
  explicit LinuxSystemSource(std::string root = "/") : root_(std::move(root)) {}
  RegistryHive ReadRegistry() override;
  std::string CurrentFolder() override;
  uint32_t CPUID_EBX() override;
  uint32_t CPUID_EDX() override;
  uint32_t CPUID_ECX() override;
  uint32_t CPUID_SIGNATURE() override;

 protected:
  // The primary screen's mode, when there is a real display.
  virtual std::optional<DisplaySettings> Display() { return std::nullopt; }

 private:
  std::string root_;
};

// The running system without a display (Linux or Windows, as built).
std::unique_ptr<SystemSource> HostSystemSource();

}  // namespace k5
