#include "platform/cpu_name.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace k5 {

namespace {

std::string Trimmed(std::string text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string BrandString(const CpuidReader& cpuid) {
  uint32_t regs[4] = {};
  if (!cpuid(0x80000000u, regs) || regs[0] < 0x80000004u || regs[0] > 0x8000FFFFu) return "";
  std::string text;
  for (uint32_t leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
    if (!cpuid(leaf, regs)) return "";
    for (uint32_t reg : regs)
      for (int byte = 0; byte < 4; ++byte) text += char((reg >> (8 * byte)) & 0xFF);
  }
  if (size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  // A processor that leaves the leaves unwritten may hold anything there.
  for (char c : text)
    if (c < 0x20 || c > 0x7E) return "";
  return Trimmed(text);
}

bool HardwareCpuid(uint32_t leaf, uint32_t regs[4]) {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  // __get_cpuid checks the leaf against its range's maximum (and, on 32-bit,
  // that the instruction exists) before it executes it.
  if (leaf == 0x80000000u) {
    if (__get_cpuid_max(0x80000000u, nullptr) == 0) return false;
    __cpuid(0x80000000u, a, b, c, d);
  } else if (!__get_cpuid(leaf, &a, &b, &c, &d)) {
    return false;
  }
  regs[0] = a;
  regs[1] = b;
  regs[2] = c;
  regs[3] = d;
  return true;
#else
  (void)leaf;
  (void)regs;
  return false;
#endif
}

std::string CpuinfoModelName(std::string_view cpuinfo) {
  std::string fallback;
  size_t at = 0;
  while (at < cpuinfo.size()) {
    size_t end = cpuinfo.find('\n', at);
    if (end == std::string_view::npos) end = cpuinfo.size();
    const std::string_view line = cpuinfo.substr(at, end - at);
    at = end + 1;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string key = Trimmed(std::string(line.substr(0, colon)));
    const std::string value = Trimmed(std::string(line.substr(colon + 1)));
    if (value.empty()) continue;
    if (key == "model name") return value;
    // Older ARM kernels name the processor on a "Processor" line; some MIPS ones on "cpu model".
    if (fallback.empty() && (key == "Processor" || key == "cpu model")) fallback = value;
  }
  return fallback;
}

std::string ProcessorName() {
  std::string name = BrandString(HardwareCpuid);
  return name.empty() ? SystemProcessorName() : name;
}

}  // namespace k5
