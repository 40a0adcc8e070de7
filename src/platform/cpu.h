// The processor's time-stamp counter, behind an interface so that tests can
// replace it.
#pragma once

#include <cstdint>

namespace k5 {

class CycleCounter {
 public:
  virtual ~CycleCounter() = default;
  // False on a processor without a time-stamp counter.
  virtual bool Available() const = 0;
  // READ_TSC: the 64-bit counter taken as a signed integer, as an extended real.
  virtual long double Read() = 0;
};

class TscCounter : public CycleCounter {
 public:
  bool Available() const override;
  long double Read() override;
};

// Processor identification. Each call executes CPUID once for its leaf (after
// the check that the leaf exists); a processor without the leaf, or a build
// for another architecture, raises k5::Error as the instruction's fault.
uint32_t CpuidLeaf0Ebx();
uint32_t CpuidLeaf0Edx();
uint32_t CpuidLeaf0Ecx();
uint32_t CpuidLeaf1Eax();  // the processor signature

}  // namespace k5
