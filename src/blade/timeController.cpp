/*
 * Decides what each blade hit does in the two timed modes and runs their bonuses, combos and
 * penalties. onUpdate refreshes what follows the banners and then runs the blade's frame;
 * BlowObject sorts a hit by the object's tag, and comboCheck turns the running cut count into
 * awards. A bonus starts its routines side by side, timed from the same hit, and they end it
 * later. Whether a banner is active is shared state: the fruit launcher, the double-score flag and
 * the bomb penalty all test it, so a bomb that hides a banner cuts that bonus short.
 */
#include "blade/timeController.h"

#include "ads/AdsCotroller.h"
#include "audio/soundManager.h"
#include "effects/camManager.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/world.h"
#include "rules/downCol.h"
#include "rules/timeCounter.h"
#include "screens/cutmanager.h"
#include "spawn/frenzyFruitBehave.h"
#include "spawn/fruitBehave.h"
#include "spawn/sideThrow.h"
#include "state/globalValue.h"
#include "state/names.h"
#include "state/statics.h"

#include <algorithm>

namespace {
const StaticsReset kReset(&timeController::resetStatics);
} // namespace

void timeController::resetStatics() {
    hitDetect = false;
    isFreezy = false;
    isFrenzy = false;
    isDouble = false;
}

// scheduleRepeating in onCreate takes the method by name, so the name has to be registered here
// first.
timeController::timeController() {
    method("frenzySpawner", &timeController::frenzySpawner);
}

void timeController::onCreate() {
    mv::World& w = world();
    AdsCotroller::HideAds();
    createBombLauncherIfNone();
    globalValue::trailStopper = false;
    hitDetect = false;
    // A game left through the pause screen during a bonus leaves its flag set: a new game
    // starts with none running.
    isFreezy = isFrenzy = isDouble = false;
    scn = w.activeScene();
    startRoutine(doubleSpawner());
    if (scn == 2) scheduleRepeating("frenzySpawner", 25.0, 14.0);
    if (scn == 3) scheduleRepeating("frenzySpawner", 20.0, 14.0);
}

void timeController::onUpdate() {
    mv::World& w = world();
    if (blankImage) blankImage->setActive(shown(doubleCanvas));
    // Once the game is over the launcher stays off (it switches itself off then).
    if (fruitSpawnr && !downCol::invokeCancel) fruitSpawnr->setActive(!shown(frenzyCanvas));
    // oneBool allows one release per award: at the second goodJob a double fruit falls and the
    // flag is set; the third clears it, but 3 matches neither number, so nothing more falls until
    // the fifth.
    if ((scn == 2 || scn == 3) && (AllCombo == 5 || AllCombo == 2) && !oneBool) {
        comboSpawn();
        oneBool = true;
    }
    dbIsEnable = shown(doubleCanvas);
    bombMaker = w.find(names::kBombSpawnerClone);
    // Repeated every frame after the end, since a routine still waiting, such as beforeFreeze, can
    // switch a banner back on.
    if (globalValue::gameIsOver && freezyCanvas)
        for (auto* banner : {freezyCanvas.get(), frenzyCanvas.get(), doubleCanvas.get()})
            if (banner && banner->activeInHierarchy()) banner->setActive(false);
    bladeFrame(hitDetect);
}

// Null outside the modes with a countdown, so every caller tests the pointer before it adds or
// takes points.
int32_t* timeController::score() const {
    const ModeInfo* mode = modeForScene(scn);
    return mode && mode->countdown > 0.0f ? mode->score : nullptr;
}

void timeController::forget(const mv::Ref<mv::GameObject>& banner) {
    labels.erase(std::remove(labels.begin(), labels.end(), banner), labels.end());
}

void timeController::createBombLauncherIfNone() {
    if (!world().findWithTag(tags::kRespawn)) world().create(paths::kBombSpawner);
}

void timeController::powerBurst(const glm::vec3& at) {
    world().destroy(world().create(paths::kPowerParticle, at), 3.0);
}

void timeController::BlowObject(const mv::RaycastHit& hit) {
    if (!hit.collider) return;
    mv::World& w = world();
    mv::GameObject& h = hit.collider->gameObject();
    // Whatever its tag, the object hit goes. Its tag, components and position are still read
    // below, which relies on it lasting until this call is over.
    w.destroy(&h);
    auto* b = h.getComponent<fruitBehave>();
    auto* frenzyFruit = h.getComponent<frenzyFruitBehave>();
    const glm::vec3 at = h.transform().position();
    bool* justCut = scn == 2 ? &TimerRayDetect : scn == 3 ? &relaxRayDetect : nullptr;

    auto cut = [&](bool bounce) {
        hitDetect = true;
        // Raised before the pieces are left: a piece's onCreate scores only if it finds its mode's
        // flag set. Outside a double score the first piece adds 1 and clears the flag; during one
        // the flag stays set and each piece adds 1 to doubleInt.
        if (justCut) *justCut = true;
        if (bounce && scrDisplay)
            if (auto* anim = scrDisplay->getComponent<mv::Animator>())
                anim->setTrigger(triggers::kOnce);
        leavePieces(h);
        comboInt += 1;
        w.count("cuts");
    };

    // A plain fruit carries its own name as its tag. loopOnce lets it count once, however many
    // rays of the fan cross it.
    if (h.tag == h.name && b && b->loopOnce) {
        cut(!dbIsEnable);
        b->loopOnce = false;
    } else if (h.tag == h.name && frenzyFruit && frenzyFruit->onTimeBool) {
        // Frenzy fruit bounce the score even during a double score.
        cut(true);
        frenzyFruit->onTimeBool = false;
    } else if (h.tag == tags::kFreezeBanana && b && b->loopOnce) {
        soundManager::soundFX(freezeIn);
        if (auto* countdown = w.findObjectOfType<timeCounter>()) countdown->stop = true;
        isFreezy = true;
        powerBurst(at);
        b->loopOnce = false;
        startRoutine(freezeWait());
        startRoutine(freezeOutWait());
        startRoutine(beforeFreeze());
        w.count("bonus.freeze");
    } else if (h.tag == tags::kFrenzyBanana && b) {
        // No new bombs during a frenzy: the launcher that onUpdate found is removed here, and
        // frenzyWait makes another one.
        if (bombMaker) w.destroy(bombMaker);
        if (fruitSpawnr) fruitSpawnr->setActive(false);
        if (b->loopOnce) {
            soundManager::soundFX(frenzyClip);
            isFrenzy = true;
            if (frenzyCanvas) {
                frenzyCanvas->setActive(true);
                labels.push_back(frenzyCanvas);
            }
            powerBurst(at);
            b->loopOnce = false;
            startRoutine(frenzyWait());
            w.count("bonus.frenzy");
        }
    } else if (h.tag == tags::kDoubleScore && b && b->loopOnce) {
        soundManager::soundFX(doubleScoreClip);
        isDouble = true;
        if (doubleCanvas) {
            doubleCanvas->setActive(true);
            labels.push_back(doubleCanvas);
        }
        doublePaid = false;
        powerBurst(at);
        // Three clocks from one hit. With three fruit cut, two pieces each, doubleInt is 6; at 6 s
        // it becomes 12, at 6.5 s that is paid, and at 7 s the total is zeroed.
        startRoutine(dbOverWait());
        startRoutine(dblTextTotal());
        startRoutine(dbDestroy());
        b->loopOnce = false;
        w.count("bonus.double");
    } else if (h.tag == tags::kBomb) {
        bombPenalty(h, b && b->loopOnce);
        if (b) b->loopOnce = false;
    }
    comboCheck(h);
}

// What does not change the score runs for every ray that hits the bomb; the rest once per bomb.
void timeController::bombPenalty(mv::GameObject& bomb, bool firstHit) {
    mv::World& w = world();
    labels.clear();
    // Once per bomb: every ray of the fan that crosses it lands here, up to 80 in a frame.
    if (firstHit) soundManager::soundFX(bombHitClip);
    globalValue::trailStopper = true;
    startRoutine(trailRestart());
    int32_t* points = score();
    // Paid before the 10 points are taken below, as the floor at zero makes the order count: 4
    // points and a total of 8 give 12, then 2; the other way round they would give 0, then 8.
    if (shown(doubleCanvas)) {
        // The total gathered so far, undoubled; the banner goes 0.3 s later.
        if (points) payDouble(*points);
        startRoutine(dbDestry());
    }
    if (fruitSpawnr) fruitSpawnr->setActive(true);
    // The countdown stands still during a freeze, so ending one early must also let it run again.
    if (shown(freezyCanvas)) {
        freezyCanvas->setActive(false);
        if (auto* countdown = w.findObjectOfType<timeCounter>()) countdown->stop = false;
    }
    if (shown(frenzyCanvas)) frenzyCanvas->setActive(false);
    if (!firstHit) return;

    createBombLauncherIfNone();
    if (globalValue::isVibrate && w.services().vibrate) w.services().vibrate();
    // The score stops at zero: 23 becomes 13, 7 becomes 0.
    if (points) *points = *points < 10 ? 0 : *points - 10;
    if (auto* shake = w.findObjectOfType<camManager>()) shake->shakeDuration = 0.5f;
    const glm::vec3 at = bomb.transform().position();
    w.destroy(&bomb);
    w.destroy(w.create(paths::kWhiteSquare), 2.5);
    w.destroy(w.create(paths::kMinusTen, {at.x, at.y + 2.5f, 30.0f}), 5.0);
    w.count("bomb_hits");
}

void timeController::comboCheck(mv::GameObject& at) {
    if (timeCount > 9) return;
    mv::World& w = world();
    const glm::vec3 p = at.transform().position();
    int32_t* points = score();
    // A count of 3 earns 5 points here and a count of 4 earns 5 more below, 10 in all. The fifth
    // cut earns nothing, and the sixth sets the count back to 0.
    if (comboInt == 3) {
        if (points) *points += 5;
        w.destroy(showGoodJob(p), 3.0);
        makeStar(Cutter.get(), p);
        soundManager::soundFX(comboClip);
        oneBool = false;
        AllCombo += 1;
        w.count("combos.goodJob");
    } else {
        w.destroy(oldestGoodJob());
        if (comboInt == 4) {
            soundManager::soundFX(perfectClip ? perfectClip : comboClip);
            if (points) *points += 5;
            w.destroy(w.create(paths::kPerfect, p), 3.0);
            makeStar(Cutter.get(), p);
            w.count("combos.perfect");
        }
    }
    if (comboInt > 5) comboInt = 0;
}

void timeController::frenzySpawner() {
    // The schedule keeps calling, but only the counts 0 and 1 pass, so a game gets two of these
    // throws at most.
    if (globalValue::gameIsOver || frenzyCount > 1) return;
    frenzyCount += 1;
    sideThrow(world(), paths::kFrenzyObj, posInt, "thrown.frenzyObj");
}

// The combo releases fall from above the middle of the screen, without a push.
void timeController::comboSpawn() {
    if (globalValue::gameIsOver) return;
    mv::World& w = world();
    const glm::vec3 drop{0.0f, 9.0f, 40.0f};
    if (AllCombo == 2) {
        w.create(paths::kDoubleFruit, drop);
        w.count("thrown.2x");
    }
    if (AllCombo == 5) {
        w.create(paths::kFrenzyObj, drop);
        w.count("thrown.frenzyObj");
    }
}

mv::Routine timeController::trailRestart() {
    co_await mv::seconds(1.0);
    globalValue::trailStopper = false;
    world().setTimeScale(1.0f);
}

mv::Routine timeController::dbDestry() {
    co_await mv::seconds(0.3);
    if (doubleCanvas) doubleCanvas->setActive(false);
}

mv::Routine timeController::doubleSpawner() {
    co_await mv::seconds(12.0);
    sideThrow(world(), paths::kDoubleFruit, posInt, "thrown.2x");
}

// The freeze: banner (and with it the frost overlay) after 0.5 s, a warning at 5 s, over at 7 s.
mv::Routine timeController::beforeFreeze() {
    co_await mv::seconds(0.5);
    if (freezyCanvas) {
        freezyCanvas->setActive(true);
        labels.push_back(freezyCanvas);
    }
}

mv::Routine timeController::freezeOutWait() {
    co_await mv::seconds(5.0);
    if (shown(freezyCanvas)) soundManager::soundFX(freezeOut);
}

mv::Routine timeController::freezeWait() {
    co_await mv::seconds(7.0);
    if (freezyCanvas) freezyCanvas->setActive(false);
    forget(freezyCanvas);
    isFreezy = false;
}

mv::Routine timeController::frenzyWait() {
    co_await mv::seconds(8.5);
    isFrenzy = false;
    // A bomb may have ended the frenzy early and brought the launcher back; a second one is not
    // made then.
    createBombLauncherIfNone();
    if (frenzyCanvas) frenzyCanvas->setActive(false);
    forget(frenzyCanvas);
    if (fruitSpawnr) fruitSpawnr->setActive(true);
}

// The double score: doubled at 6 s, paid at 6.5 s, over at 7 s.
mv::Routine timeController::dblTextTotal() {
    co_await mv::seconds(6.0);
    doubleInt = doubleInt << 1;
    if (starrs) starrs->setActive(true);
}

mv::Routine timeController::dbOverWait() {
    co_await mv::seconds(6.5);
    // A bomb that hid the banner has paid the total already, so this step is left out then.
    if (shown(doubleCanvas)) {
        forget(doubleCanvas);
        if (mv::GameObject* second = doubleCanvas->transform().child(1))
            if (auto* anim = second->getComponent<mv::Animator>())
                anim->setTrigger(triggers::kLastAnim);
        if (int32_t* points = score()) payDouble(*points);
    }
    dbIsEnable = false;
}

mv::Routine timeController::dbDestroy() {
    co_await mv::seconds(7.0);
    isDouble = false;
    if (doubleCanvas) doubleCanvas->setActive(false);
    // Cleared only after the payment at 6.5 s, so that the next double score counts from zero.
    doubleInt = 0;
}
