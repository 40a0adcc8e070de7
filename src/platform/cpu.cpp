/*
 * Reads the time-stamp counter and identification registers on x86; other architectures report no
 * counter, read it as zero and raise an error for CPUID.
 */
#include "platform/cpu.h"

#include <cstdint>
#include <string>

#include "platform/errors.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace k5 {

bool TscCounter::Available() const {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  // Bit 4 of EDX in leaf 1 is the processor's time-stamp counter flag.
  return (edx & (1u << 4)) != 0;
#else
  return false;
#endif
}

long double TscCounter::Read() {
#if defined(__x86_64__) || defined(__i386__)
  // The signed step makes counts from 2^63 upwards negative.
  return static_cast<long double>(static_cast<int64_t>(__rdtsc()));
#else
  return 0.0L;
#endif
}

namespace {

enum Register { kEax, kEbx, kEcx, kEdx };

uint32_t Cpuid(unsigned leaf, Register which) {
#if defined(__x86_64__) || defined(__i386__)
  unsigned regs[4] = {};
  bool present = true;
#if defined(__i386__)
  // Only 32-bit processors can lack the instruction itself (this reads 0 then).
  present = __get_cpuid_max(0, nullptr) != 0;
#endif
  // Leaf 0 itself reports the highest basic leaf, so it needs no range check, only the
  // instruction.
  if (leaf == 0 && present)
    __cpuid(0, regs[0], regs[1], regs[2], regs[3]);
  else if (!present || !__get_cpuid(leaf, &regs[0], &regs[1], &regs[2], &regs[3]))
    throw Error("CPUID leaf " + std::to_string(leaf) + " is not available");
  // Register's values follow the order in which regs is filled.
  return regs[which];
#else
  (void)which;
  throw Error("CPUID leaf " + std::to_string(leaf) + " is not available");
#endif
}

}  // namespace

uint32_t CpuidLeaf0Ebx() { return Cpuid(0, kEbx); }
uint32_t CpuidLeaf0Edx() { return Cpuid(0, kEdx); }
uint32_t CpuidLeaf0Ecx() { return Cpuid(0, kEcx); }
uint32_t CpuidLeaf1Eax() { return Cpuid(1, kEax); }

}  // namespace k5
