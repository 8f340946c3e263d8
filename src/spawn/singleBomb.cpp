/*
 * Registers the clearing of this guard's live-copy reference with StaticsReset.
 */
#include "spawn/singleBomb.h"

#include "state/statics.h"

namespace {
const StaticsReset kReset(&singleBomb::resetStatics);
} // namespace

singleBomb::singleBomb() = default;
