#include "platform/cpu.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace k5 {

bool TscCounter::Available() const {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (edx & (1u << 4)) != 0;
#else
  return false;
#endif
}

long double TscCounter::Read() {
#if defined(__x86_64__) || defined(__i386__)
  return static_cast<long double>(static_cast<int64_t>(__rdtsc()));
#else
  return 0.0L;
#endif
}

}  // namespace k5
