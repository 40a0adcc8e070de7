// The processor's own name, as its maker wrote it into the processor (the
// CPUID brand string) or, where the instruction has none, as the system names
// it. Sent with a post so the board can group runs of the same processor; the
// reports never show it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace k5 {

// One CPUID leaf: false when the instruction is missing; otherwise the four
// registers EAX, EBX, ECX, EDX in `regs`.
using CpuidReader = std::function<bool(uint32_t leaf, uint32_t regs[4])>;

// The brand string (leaves 0x80000002-0x80000004: EAX, EBX, ECX, EDX each, 48
// bytes, NUL-ended) read through `cpuid`, its blanks trimmed; "" when the
// processor has no such leaves or the text is empty or not printable ASCII.
std::string BrandString(const CpuidReader& cpuid);

// This processor's CPUID (always false on another architecture).
bool HardwareCpuid(uint32_t leaf, uint32_t regs[4]);

// The "model name" of the first processor in the text of /proc/cpuinfo
// (or "Processor"/"cpu model" on machines whose kernel words it so); "" if none.
std::string CpuinfoModelName(std::string_view cpuinfo);

// The system's name for the processor (/proc/cpuinfo on Linux, the registry's
// ProcessorNameString on Windows), UTF-8; "" when it has none.
std::string SystemProcessorName();

// The brand string, else the system's name; "" when neither is known.
std::string ProcessorName();

}  // namespace k5
