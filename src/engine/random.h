#pragma once
// The one seeded random source of a run. Float draws from a to b may return either end;
// integer draws from a to b return a whole number from a to b - 1.

#include <cstdint>

namespace mv {

class Random {
  public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    // A generator at a given PCG32 state on the stream `increment` (made odd), for a sequence
    // whose seeding is fixed elsewhere (the sound synthesiser's); reseed() is the usual way in.
    static Random fromState(uint64_t state, uint64_t increment);
    uint32_t next();                    // 32 random bits (PCG32)
    float rangeFloat(float a, float b); // [a, b], both ends reachable
    int rangeInt(int a, int b);         // [a, b - 1]; a when b <= a

  private:
    uint64_t state_ = 0, inc_ = 0;
};

// In the header: the sound synthesiser draws once for every sample of its noise.
inline uint32_t Random::next() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}

} // namespace mv
