#pragma once
// The one seeded random source of a run. Float draws from a to b may return either end;
// integer draws from a to b return a whole number from a to b - 1.

#include <cstdint>

namespace mv {

class Random {
  public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    uint32_t next();                    // 32 random bits (PCG32)
    float rangeFloat(float a, float b); // [a, b], both ends reachable
    int rangeInt(int a, int b);         // [a, b - 1]; a when b <= a

  private:
    uint64_t state_ = 0, inc_ = 0;
};

} // namespace mv
