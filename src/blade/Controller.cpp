#include "platform/world.h"
#include "blade/Controller.h"

#include "platform/physics.h"
#include "platform/render.h"
#include "state/globalValue.h"

Controller::Controller() { method("doubleSpawner", &Controller::doubleSpawner); }

void Controller::onCreate() {
    globalValue::trailStopper = false;
    fadeInOut();
    hitDetect = false;
    scheduleRepeating("doubleSpawner", 10.0, 10.0);
}

void Controller::onUpdate() {
    bool dbActive = doubleCanvas && doubleCanvas->activeInHierarchy();
    if (blankImage) blankImage->setActive(dbActive);
    dbClassicIsEnable = dbActive;
    bladeFrame(hitDetect);
}

void Controller::BlowObject(const mv::RaycastHit& hit) {
    if (!hit.collider) return;
    hits.emplace_back(&hit.collider->gameObject());
}

void Controller::fadeInOut() {
    if (!fadeIn) return;
    if (auto* anim = fadeIn->getComponent<mv::Animator>()) anim->setEnabled(true);
    startRoutine(fadeOutWait());
}

mv::Routine Controller::fadeOutWait() {
    co_await mv::seconds(3.0);
    if (fadeIn)
        if (auto* anim = fadeIn->getComponent<mv::Animator>()) anim->setEnabled(false);
}

void Controller::doubleSpawner() {}
