/*
 * Registers the clearing of this guard's live-copy reference with StaticsReset.
 */
#include "spawn/bombss.h"

#include "state/statics.h"

namespace {
const StaticsReset kReset(&bombss::resetStatics);
} // namespace

bombss::bombss() = default;
