/*
 * Seeds a PCG32 generator and scales its 32-bit draws to ranges. Each range call uses one draw,
 * except rangeInt with an empty range, which uses none.
 */
#include "engine/random.h"

namespace mv {

void Random::reseed(uint64_t seed) {
    state_ = 0;
    inc_ = (seed << 1u) | 1u;
    next();
    state_ += 0x853c49e6748fea9bULL + seed;
    next();
}

Random Random::fromState(uint64_t state, uint64_t increment) {
    Random r;
    r.state_ = state;
    r.inc_ = increment | 1u;
    return r;
}

float Random::rangeFloat(float a, float b) {
    // 24 bits over [0, 2^24 - 1] so that both 0 and 1 are reachable exactly.
    float u = static_cast<float>(next() >> 8) / static_cast<float>((1u << 24) - 1u);
    return a + (b - a) * u;
}

int Random::rangeInt(int a, int b) {
    if (b <= a) return a;
    auto span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    // The high half of the product is the offset: span 6 and draw 2^31 give 3.
    return static_cast<int>(a + static_cast<int64_t>((static_cast<uint64_t>(next()) * span) >> 32));
}

} // namespace mv
