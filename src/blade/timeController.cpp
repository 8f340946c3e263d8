#include "blade/timeController.h"

#include "ads/AdsCotroller.h"
#include "engine/physics.h"
#include "engine/world.h"
#include "state/globalValue.h"
#include "state/statics.h"

namespace {
const StaticsReset kReset(&timeController::resetStatics);
} // namespace

void timeController::resetStatics() {
    hitDetect = false;
    isFreezy = false;
    isFrenzy = false;
    isDouble = false;
}

void timeController::onCreate() {
    AdsCotroller::HideAds();
    globalValue::trailStopper = false;
    hitDetect = false;
}

void timeController::onUpdate() {
    hits.clear(); // this frame's hits only
    bladeFrame(hitDetect);
}

void timeController::BlowObject(const mv::RaycastHit& hit) {
    if (!hit.collider) return;
    hits.emplace_back(&hit.collider->gameObject());
}
