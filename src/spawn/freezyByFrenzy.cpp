/*
 * Runs a one-shot routine that hands the freezer template to sideThrow after its wait.
 */
#include "spawn/freezyByFrenzy.h"

#include "engine/world.h"
#include "spawn/sideThrow.h"
#include "state/names.h"

void freezyByFrenzy::onStart() {
    startRoutine(doubleSpawner());
}

mv::Routine freezyByFrenzy::doubleSpawner() {
    co_await mv::seconds(3.0);
    sideThrow(world(), paths::kFreezer, posInt, "thrown.freezer");
}
