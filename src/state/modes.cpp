/*
 * Holds the constant table that ties each playing scene to its counters, keys, thresholds and
 * templates. Rows point at the live variables in modeState, so writing through a row changes the
 * shared counter itself. Lookups hand out pointers into this static table, which nobody has to
 * free.
 */
#include "state/modes.h"

#include "state/names.h"

#include <iterator>

namespace {
using namespace modeState;
// Filled by position, in the field order of ModeInfo. Both timed rows point at the same
// timedDouble.
const ModeInfo kModes[] = {
    {Mode::Classic, 1, tags::kClassic, &classicScore, &classicJustCut, &classicDouble,
     keys::kClassicScore, "leaderboard_mervola_classic", "proficient", 2000, "expert", 5000,
     paths::kClassicBomb, keys::kDownAds, 0.0f},
    {Mode::Arcade, 2, tags::kTime, &timerScore, &timerJustCut, &timedDouble, keys::kTimerScore,
     "leaderboard_mervola_arcade", "skilled", 5000, "master", 8000, paths::kTimedBomb,
     keys::kTimeCounterAds, 60.0f},
    {Mode::Relax, 3, tags::kRelax, &relaxScore, &relaxJustCut, &timedDouble, keys::kRelaxScore,
     "leaderboard_mervola_relax", "advance", 7000, "excellent", 12000, paths::kTimedBomb,
     keys::kTimeCounterAds, 120.0f},
};
} // namespace

const ModeInfo* modeForScene(int scene) {
    for (const ModeInfo& m : kModes)
        if (m.scene == scene) return &m;
    return nullptr;
}

const ModeInfo* modesBegin() {
    return std::begin(kModes);
}

const ModeInfo* modesEnd() {
    return std::end(kModes);
}

void resetModeState() {
    classicScore = timerScore = relaxScore = 0;
    classicJustCut = timerJustCut = relaxJustCut = false;
    classicDouble = timedDouble = false;
    gamePeak = 0;
}
