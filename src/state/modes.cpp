#include "state/modes.h"

#include "screens/cutmanager.h"
#include "state/names.h"

namespace {
const ModeInfo kModes[] = {
    {Mode::Classic, 1, tags::kClassic, keys::kClassicScore, "leaderboard_mervola_classic",
     "proficient", 2000, "expert", 5000, paths::kClassicBomb, keys::kDownAds},
    {Mode::Arcade, 2, tags::kTime, keys::kTimerScore, "leaderboard_mervola_arcade", "skilled", 5000,
     "master", 8000, paths::kTimedBomb, keys::kTimeCounterAds},
    {Mode::Relax, 3, tags::kRelax, keys::kRelaxScore, "leaderboard_mervola_relax", "advance", 7000,
     "excellent", 12000, paths::kTimedBomb, keys::kTimeCounterAds},
};
} // namespace

const ModeInfo* modeForScene(int scene) {
    for (const ModeInfo& m : kModes)
        if (m.scene == scene) return &m;
    return nullptr;
}

int32_t* liveScore(int scene) {
    switch (scene) {
    case 1:
        return &cutmanager::Score;
    case 2:
        return &cutmanager::timerScore;
    case 3:
        return &cutmanager::relaxScore;
    default:
        return nullptr;
    }
}
