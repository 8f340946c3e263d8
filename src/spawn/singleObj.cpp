/*
 * Registers the clearing of this guard's live-copy reference with StaticsReset.
 */
#include "spawn/singleObj.h"

#include "state/statics.h"

namespace {
const StaticsReset kReset(&singleObj::resetStatics);
} // namespace

singleObj::singleObj() = default;
