/*
 * Counts whole fruit entering the miss volume and turns the count into lost lives and, at three,
 * the end of the game. The trigger callback raises the count and leaves a cross; the per-frame
 * update reads the count, removes markers and sets the game-over flags. Timed routines then take
 * over: results canvas after 1.5 s, best check 0.2 s later.
 */
#include "rules/downCol.h"

#include "ads/AdsCotroller.h"
#include "audio/soundManager.h"
#include "blade/Controller.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/world.h"
#include "rules/bestCheck.h"
#include "screens/UIManager.h"
#include "screens/cutmanager.h"
#include "state/globalValue.h"
#include "state/names.h"
#include "state/statics.h"

namespace {
const StaticsReset kReset(&downCol::resetStatics);
} // namespace

void downCol::onStart() {
    AdsCotroller::HideAds();
    onc = false;
    world().setTimeScale(1.0f);
    globalValue::gameIsOver = false;
    lpOne = false;
}

void downCol::onTriggerEnter(mv::Collider& other) {
    mv::GameObject& fruit = other.gameObject();
    // Whole fruit only: bombs, bonus fruit and cut pieces are named otherwise than tagged.
    if (fruit.tag != fruit.name) return;
    mv::World& w = world();
    colOccure += 1;
    soundManager::soundFX(looseClip);
    mv::Ref<mv::GameObject> cross = w.create(paths::kCross);
    if (cross) {
        cross->name = names::kCross;
        glm::vec3 p = fruit.transform().position();
        // The cross keeps the fruit's x and z at a fixed height: a fruit lost at x 2 is marked at
        // (2, -3.4, z).
        cross->transform().setPosition({p.x, -3.4f, p.z});
    }
    w.destroy(cross, 3.5);
    w.count("misses");
}

// The marker lives on for 1.5 s so its animation can play, and its Ref still tests true in
// onUpdate meanwhile.
void downCol::loseLife(mv::GameObject& marker) {
    if (auto* anim = marker.getComponent<mv::Animator>()) anim->setEnabled(true);
    world().destroy(&marker, 1.5);
}

void downCol::onUpdate() {
    mv::World& w = world();
    if (colOccure == 1 && health1) loseLife(*health1);
    if (colOccure == 2 && health2) {
        if (auto* controller = w.findObjectOfType<Controller>()) controller->afterTwoLife = true;
        loseLife(*health2);
    }
    // At least three, not exactly: two fruit landing between updates can take the count from 2 to
    // 4.
    if (colOccure >= 3 && health3) {
        // Repeats every frame while the last marker lives; each step is harmless the second time.
        loseLife(*health3);
        if (auto* volume = gameObject().getComponent<mv::BoxCollider>())
            volume->setColliderEnabled(false);
        if (gameOverIcon) gameOverIcon->setActive(true);
        invokeCancel = true;
        globalValue::gameIsOver = true;
        globalValue::trailStopper = true;
        startRoutine(overWait());
        if (!lpOne) {
            soundManager::soundFX(OverClip);
            lpOne = true;
            w.count("endings.misses");
        }
        // Pay while the canvas is still active, then hide it so the next frame cannot pay again.
        // The best is stored last so that it sees the payout.
        if (doubleCanvas && doubleCanvas->activeInHierarchy()) {
            if (auto* controller = w.findObjectOfType<Controller>())
                controller->payDouble(cutmanager::Score);
            doubleCanvas->setActive(false);
            UIManager::storeBest(w);
        }
    }
}

mv::Routine downCol::overWait() {
    co_await mv::seconds(1.5);
    // onUpdate starts this routine on several frames; ii lets just the first one to wake count the
    // game and show ads, at even counts such as 2 or 4.
    ii += 1;
    if (ii == 1) {
        mv::World& w = world();
        // Counted in the file: another copy of the game may count its games too.
        int games = w.addInt(keys::kDownAds, 1);
        startRoutine(iswaitads());
        if (games % 2 == 0) AdsCotroller::ShowAds();
    }
    if (overCanvas) overCanvas->setActive(true);
    startRoutine(bestManager());
}

mv::Routine downCol::bestManager() {
    co_await mv::seconds(0.2);
    // The overlapping runs share onc, so the cheers appear once.
    showBestIfReached(world(), cutmanager::Score, keys::kClassicScore, ImageOfBest.get(), onc);
    if (auto* controller = world().findObjectOfType<Controller>()) controller->gameEnded();
}

mv::Routine downCol::iswaitads() {
    co_await mv::seconds(0.2);
    AdsCotroller::ShowAdsbanner();
}
