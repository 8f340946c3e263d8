/*
 * Tests a new frenzy fruit when it is created and records it as the live copy in onStart.
 */
#include "spawn/singleFrenzyObj.h"

#include "blade/timeController.h"
#include "engine/world.h"
#include "rules/timeCounter.h"
#include "state/statics.h"

namespace {
const StaticsReset kReset(&singleFrenzyObj::resetStatics);
} // namespace

void singleFrenzyObj::onCreate() {
    auto* countdown = world().findObjectOfType<timeCounter>();
    // The null test lets the guard work without a timeCounter.
    if ((countdown && countdown->inLastSix()) || instance || timeController::isFrenzy)
        world().destroy(&gameObject());
}

void singleFrenzyObj::onStart() {
    instance = this;
}
