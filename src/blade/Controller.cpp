/*
 * Turns each ray hit of the blade into its result for the game: a cut fruit, an opened
 * double-score bonus, or a bomb that ends play. onUpdate drives the base class's frame, which
 * calls back into BlowObject for a hit; that updates the shared score and combo state and hands on
 * to comboCheck. What takes time runs as routines started from there: three side by side for a
 * bonus, and a chain for a bomb from lableWait through overWait and bestManager to gameEnded. Both
 * strands meet in reportFinal, which waits for the ending and for the last unpaid bonus.
 */
#include "blade/Controller.h"

#include "ads/AdsCotroller.h"
#include "audio/soundManager.h"
#include "effects/camManager.h"
#include "engine/game_services.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/world.h"
#include "rules/bestCheck.h"
#include "rules/downCol.h"
#include "screens/UIManager.h"
#include "screens/cutmanager.h"
#include "spawn/bombSpawner.h"
#include "spawn/fruitBehave.h"
#include "spawn/fruitSpawner.h"
#include "spawn/sideThrow.h"
#include "state/globalValue.h"
#include "state/modes.h"
#include "state/names.h"
#include "state/statics.h"

#include <algorithm>

namespace {

const StaticsReset kReset(&Controller::resetStatics);

} // namespace

// The flag is static and outlives each Controller, so a game left in mid-combo would otherwise
// hand its open window to the next one; onCreate clears it as well.
void Controller::resetStatics() {
    hitDetect = false;
}

Controller::Controller() {
    // onCreate schedules the method by this string, so the two spellings must match.
    method("doubleSpawner", &Controller::doubleSpawner);
}

void Controller::onCreate() {
    AdsCotroller::HideAds();
    globalValue::trailStopper = false;
    fadeInOut();
    hitDetect = false;
    scheduleRepeating("doubleSpawner", 10.0, 10.0);
}

void Controller::onUpdate() {
    bool dbActive = doubleCanvas && doubleCanvas->activeInHierarchy();
    if (blankImage) blankImage->setActive(dbActive);
    // Set before bladeFrame, so that the hits of this frame already see whether the bonus display
    // is up.
    dbClassicIsEnable = dbActive;
    bladeFrame(hitDetect);
}

void Controller::BlowObject(const mv::RaycastHit& hit) {
    if (!hit.collider) return;
    mv::World& w = world();
    mv::GameObject& h = hit.collider->gameObject();
    auto* b = h.getComponent<fruitBehave>();
    const glm::vec3 at = h.transform().position();

    if (h.tag == tags::kDoubleScore && b && b->loopOnce) {
        soundManager::soundFX(doubleScoreClip);
        if (doubleCanvas) doubleCanvas->setActive(true);
        doublePaid = false;
        w.destroy(w.create(paths::kPowerParticle, at), 3.0);
        startRoutine(dbOverWait());
        startRoutine(dblTextTotal());
        startRoutine(dbDestroy());
        // The fruit stays hittable until the end of the frame, and later rays of the same fan may
        // strike it again; the cleared flag keeps them from opening a second bonus.
        b->loopOnce = false;
        w.count("bonus.2x");
    }

    // A bomb stops where it was hit; anything else goes at the end of the frame.
    if (h.tag == tags::kBomb) {
        if (auto* rb = h.getComponent<mv::RigidBody>()) rb->setKinematic(true);
    } else {
        // The object outlives this call, which is why the blocks below may still read its tag,
        // name and position.
        w.destroy(&h);
    }

    // An ordinary fruit is one whose tag equals its name; loopOnce makes it count once however
    // many rays cross it.
    if (h.tag == h.name && b && b->loopOnce) {
        hitDetect = true;
        rayDetect = true;
        if (!dbClassicIsEnable && scrDisplay)
            if (auto* anim = scrDisplay->getComponent<mv::Animator>())
                anim->setTrigger(triggers::kOnce);
        leavePieces(h);
        // Raised before comboCheck runs, so the third cut is judged with a count of 3.
        comboInt += 1;
        b->loopOnce = false;
        w.count("cuts");
    }

    if (h.tag == tags::kBomb && b && b->loopOnce) {
        // doubleSpawner tests this flag too, so no double-score fruit is thrown after the bomb.
        downCol::invokeCancel = true;
        if (auto* fruits = w.findObjectOfType<fruitSpawner>()) fruits->cancelScheduled();
        if (auto* bombs = w.findObjectOfType<bombSpawner>()) bombs->cancelScheduled();
        if (DownCol)
            if (auto* volume = DownCol->getComponent<mv::BoxCollider>())
                volume->setColliderEnabled(false);
        startRoutine(lableWait());
        w.destroy(w.create(paths::kExplode, at), 4.5);
        // Its shell is blown apart (the blast throws the pieces): the body waits out its time
        // unseen, with no fuse burning.
        if (auto* look = h.getComponent<mv::MeshRenderer>()) look->tint.w = 0.0f;
        // gameIsOver is tested only at the start of a blade frame, so one fan can still hit a
        // second bomb; the sound and the count belong to the first.
        if (!lpOne) {
            soundManager::soundFX(OverClip);
            lpOne = true;
            w.count("endings.bomb");
        }
        if (globalValue::isVibrate && w.services().vibrate) w.services().vibrate();
        globalValue::trailStopper = true;
        globalValue::gameIsOver = true;
        if (auto* shake = w.findObjectOfType<camManager>()) shake->shakeDuration = 1.5f;
        w.destroy(&h, 1.8);
        b->loopOnce = false;
        if (doubleCanvas && doubleCanvas->activeInHierarchy()) {
            // A bomb in mid-bonus pays the running total at once; payDouble adds nothing if
            // dblTextTotal has already paid.
            payDouble(cutmanager::Score);
            doubleCanvas->setActive(false);
            UIManager::storeBest(w);
        }
    }

    comboCheck(h);
}

// Awards are given only while timeCount is at most 9, though the window itself stays open for 40
// frames. The third cut adds 5 and the fourth another 10, so four quick cuts earn 15 in all; a
// fifth earns nothing.
void Controller::comboCheck(mv::GameObject& at) {
    if (timeCount > 9) return;
    mv::World& w = world();
    const glm::vec3 p = at.transform().position();
    const mv::AudioClip* award = nullptr;
    if (comboInt == 3) {
        cutmanager::Score += 5;
        UIManager::storeBest(w);
        w.destroy(showGoodJob(p), 3.0);
        award = comboClip;
        w.count("combos.goodJob");
    } else {
        w.destroy(oldestGoodJob());
        if (comboInt == 4) {
            cutmanager::Score += 10;
            UIManager::storeBest(w);
            w.destroy(w.create(paths::kPerfect, p), 3.0);
            award = perfectClip ? perfectClip : comboClip;
            w.count("combos.perfect");
        }
    }
    if (comboInt == 3 || comboInt == 4) {
        makeStar(Cutter.get(), p);
        soundManager::soundFX(award);
    }
    // The sixth cut restarts the count without touching timeCount: cuts seven to nine count as 1
    // to 3 and can earn the award again if they come soon enough.
    if (comboInt > 5) comboInt = 0;
}

void Controller::fadeInOut() {
    if (!fadeIn) return;
    mv::setAnimatorEnabled(fadeIn.get(), true);
    startRoutine(fadeOutWait());
}

mv::Routine Controller::fadeOutWait() {
    co_await mv::seconds(3.0);
    mv::setAnimatorEnabled(fadeIn.get(), false);
}

void Controller::doubleSpawner() {
    if (downCol::invokeCancel || afterTwoLife) return;
    sideThrow(world(), paths::kDoubleFruit, posInt, "thrown.2x");
}

// The double-score bonus, timed from the cut of its fruit.
mv::Routine Controller::dblTextTotal() {
    ++bonusesPending;
    co_await mv::seconds(5.0);
    // A running total of 6 becomes 12, and 12 is added to the score. The doubled value stays in
    // doubleInt until dbDestroy clears it.
    doubleInt = 2 * doubleInt;
    // Paid even after an ending paid the running total; an ending after this adds nothing.
    cutmanager::Score += doubleInt;
    doublePaid = true;
    if (starrs) starrs->setActive(true);
    UIManager::storeBest(world()); // a bomb or the third miss may have closed the display
    // Lowered only after the score has its bonus, and before reportFinal, which refuses to report
    // while a bonus is pending.
    --bonusesPending;
    reportFinal();
}

mv::Routine Controller::dbOverWait() {
    co_await mv::seconds(6.0);
    if (doubleCanvas)
        if (mv::GameObject* second = doubleCanvas->transform().child(1))
            if (auto* anim = second->getComponent<mv::Animator>())
                anim->setTrigger(triggers::kLastAnim);
    dbClassicIsEnable = false;
}

// Runs two seconds after the payout of the same bonus; clearing doubleInt before that payout would
// lose the total.
mv::Routine Controller::dbDestroy() {
    co_await mv::seconds(7.0);
    if (doubleCanvas) doubleCanvas->setActive(false);
    doubleInt = 0;
    UIManager::storeBest(world());
}

// The end of a game lost to a bomb.
mv::Routine Controller::lableWait() {
    co_await mv::seconds(2.0);
    if (overLable) overLable->setActive(true);
    startRoutine(overWait());
}

mv::Routine Controller::overWait() {
    co_await mv::seconds(3.0);
    ii += 1;
    // Each bomb hit in the final frame starts its own chain, so the counter lets only the first
    // one show the ads.
    if (ii == 1) {
        AdsCotroller::ShowAds();
        startRoutine(iswaitads());
    }
    if (overCanvas) overCanvas->setActive(true);
    startRoutine(bestManager());
}

// Reached about 5.2 s after the bomb (2 + 3 + 0.2), just behind the 5 s payout of a bonus cut
// right before it.
mv::Routine Controller::bestManager() {
    co_await mv::seconds(0.2);
    showBestIfReached(world(), cutmanager::Score, keys::kClassicScore, ImageOfBest.get(), onc);
    gameEnded();
}

void Controller::gameEnded() {
    ended = true;
    reportFinal();
}

// One row per game, its peak score with every bonus in it: the score its stored best took.
void Controller::reportFinal() {
    if (reported || !ended || bonusesPending > 0) return;
    // Set before the checks below, so a game without services or with a peak of zero is not tried
    // again.
    reported = true;
    mv::GameServices* services = world().services().gameServices;
    const ModeInfo* mode = modeForScene(1);
    const int32_t peak = std::max(cutmanager::Score, modeState::gamePeak);
    if (!services || !mode || peak <= 0) return;
    (void)services->leaderboardId(mode->leaderboard);
    services->reportScore(mode->leaderboard, static_cast<int64_t>(peak));
}

mv::Routine Controller::iswaitads() {
    co_await mv::seconds(0.2);
    AdsCotroller::ShowAdsbanner();
}
