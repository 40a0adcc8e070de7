// The running Windows system described in the old registry layout: devices
// from SetupAPI, the processor and BIOS from HARDWARE\DESCRIPTION\System, the
// OS from RtlGetVersion, the computer name and the display mode.
#pragma once

#include <optional>
#include <string>

#include "platform/linux_registry.h"
#include "platform/registry.h"
#include "platform/system_source.h"

namespace k5 {

// Where the filler reads the machine's description: HKLM and its usual key
// normally; tests point it at a key of their own.
struct WindowsDescription {
  void* root = nullptr;  // an HKEY; nullptr: HKEY_LOCAL_MACHINE
  std::wstring path = L"HARDWARE\\DESCRIPTION\\System";
  bool devices = true;  // enumerate the devices through SetupAPI
};

RegistryHive FillRegistryFromWindows(const WindowsDescription& where,
                                     const std::optional<DisplaySettings>& display);

// The product name to report for the registry's ProductName on the system of
// that major version and build number.
std::string WindowsProductName(std::string product_name, unsigned long major, unsigned long build);

// The primary display's current mode, when there is one.
std::optional<DisplaySettings> CurrentDisplayMode();

class WinSystemSource : public SystemSource {
 public:
  RegistryHive ReadRegistry() override;
  std::string CurrentFolder() override;
  uint32_t CPUID_EBX() override;
  uint32_t CPUID_EDX() override;
  uint32_t CPUID_ECX() override;
  uint32_t CPUID_SIGNATURE() override;
};

}  // namespace k5
