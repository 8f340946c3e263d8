/*
 * Publishes the chosen seed in current, adds one to started and reseeds the world's random source;
 * the registered reset clears all three values, including a given seed not yet used.
 */
#include "state/gameSeed.h"

#include "engine/world.h"
#include "state/statics.h"

namespace gameSeed {

void startGame(mv::World& w) {
    uint64_t seed = 0;
    if (given) {
        seed = *given;
        given.reset();
    } else {
        seed = (static_cast<uint64_t>(w.random().next()) << 32) | w.random().next();
    }
    current = seed;
    ++started;
    w.random().reseed(seed);
}

void reset() {
    current = 0;
    started = 0;
    given.reset();
}

} // namespace gameSeed

namespace {
const StaticsReset kReset(gameSeed::reset);
}
