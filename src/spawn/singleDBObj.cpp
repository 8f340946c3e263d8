/*
 * Tests a new double-score fruit against the bonus flags and the recorded copy, then records it in
 * onStart.
 */
#include "spawn/singleDBObj.h"

#include "blade/Controller.h"
#include "blade/timeController.h"
#include "engine/world.h"
#include "rules/timeCounter.h"
#include "state/statics.h"

namespace {
const StaticsReset kReset(&singleDBObj::resetStatics);
} // namespace

void singleDBObj::onCreate() {
    mv::World& w = world();
    // Scene 1 skips the countdown test, and a scene without a timeCounter passes it.
    auto* countdown = w.activeScene() != 1 ? w.findObjectOfType<timeCounter>() : nullptr;
    if ((countdown && countdown->inLastSix()) || instance || Controller::dbClassicIsEnable ||
        timeController::isDouble)
        w.destroy(&gameObject());
}

void singleDBObj::onStart() {
    instance = this;
}
