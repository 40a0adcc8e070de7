// The processor's time-stamp counter, behind an interface so that tests can
// replace it.
#pragma once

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

}  // namespace k5
