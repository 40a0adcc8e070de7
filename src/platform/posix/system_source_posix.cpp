/*
 * Answers the system-information queries on Linux: each ReadRegistry call fills a new hive from
 * the root folder, the machine facts and the display mode, while the CPUID methods pass their
 * readings straight on.
 */
#include "platform/system_source.h"

#include <unistd.h>

#include <cerrno>

#include <vector>

#include "platform/cp932.h"
#include "platform/cpu.h"

namespace k5 {

RegistryHive LinuxSystemSource::ReadRegistry() {
  return FillRegistryFromLinux(root_, LiveMachineFacts(), Display());
}

std::string LinuxSystemSource::CurrentFolder() {
  std::vector<char> buffer(4096);
  // ERANGE means the path did not fit, so the buffer doubles; 2 MiB is the largest size tried.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};  // e.g. the folder was removed
    buffer.resize(buffer.size() * 2);
  }
  return ToCp932(buffer.data());
}

std::unique_ptr<SystemSource> HostSystemSource() { return std::make_unique<LinuxSystemSource>(); }

uint32_t LinuxSystemSource::CPUID_EBX() { return CpuidLeaf0Ebx(); }
uint32_t LinuxSystemSource::CPUID_EDX() { return CpuidLeaf0Edx(); }
uint32_t LinuxSystemSource::CPUID_ECX() { return CpuidLeaf0Ecx(); }
uint32_t LinuxSystemSource::CPUID_SIGNATURE() { return CpuidLeaf1Eax(); }

}  // namespace k5
