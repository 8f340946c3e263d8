/*
 * Tests a new freeze fruit when it is created and records it as the live copy in onStart.
 */
#include "spawn/singleFreezerObj.h"

#include "blade/timeController.h"
#include "engine/world.h"
#include "rules/timeCounter.h"
#include "state/statics.h"

namespace {
const StaticsReset kReset(&singleFreezerObj::resetStatics);
} // namespace

void singleFreezerObj::onCreate() {
    auto* countdown = world().findObjectOfType<timeCounter>();
    // Without a timeCounter the countdown cannot refuse the fruit.
    if ((countdown && countdown->inLastSix()) || instance || timeController::isFreezy)
        world().destroy(&gameObject());
}

void singleFreezerObj::onStart() {
    instance = this;
}
