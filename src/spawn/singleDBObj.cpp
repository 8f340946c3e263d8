#include "spawn/singleDBObj.h"

#include "blade/Controller.h"
#include "blade/timeController.h"
#include "engine/world.h"
#include "state/statics.h"

namespace {
const StaticsReset kReset(&singleDBObj::resetStatics);
} // namespace

void singleDBObj::onCreate() {
    if (instance || Controller::dbClassicIsEnable || timeController::isDouble)
        world().destroy(&gameObject());
}

void singleDBObj::onStart() {
    instance = this;
}
