// The program's one pseudo-random generator: seed 0 at start, never reseeded.
#pragma once

#include <cstdint>

namespace k5 {

class Random {
 public:
  // A value from 0 to range - 1.
  uint32_t Next(uint32_t range) {
    seed_ = seed_ * 134775813u + 1u;
    return static_cast<uint32_t>((static_cast<uint64_t>(seed_) * range) >> 32);
  }
  uint32_t seed() const { return seed_; }

 private:
  uint32_t seed_ = 0;
};

}  // namespace k5
