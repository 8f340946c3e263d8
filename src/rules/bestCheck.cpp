/*
 * Compares a final score with the stored best, while the caller keeps the once-per-game flag.
 */
#include "rules/bestCheck.h"

#include "engine/world.h"
#include "state/names.h"

void showBestIfReached(mv::World& w, int score, const char* bestKey, mv::GameObject* marker,
                       bool& onc) {
    // A tie must pass, because UIManager::storeBest may already have raised the best to this very
    // score.
    if (score < w.getInt(bestKey)) return;
    if (marker) marker->setActive(true);
    if (!onc) {
        w.create(paths::kLeftCheer);
        w.create(paths::kRightCheer);
        onc = true;
        w.count("best_games");
    }
}
