/*
 * Runs the game clock one step per frame and ends the game when it reaches zero. Each step first
 * shows the minutes and seconds worked out by the step before, then takes off the frame time,
 * handles the last six seconds and compares the shown text with the freeze readings. At zero,
 * timeUp sets the shared game-over flags, which make later steps return early, and starts a chain
 * of routines: label after 1.5 s, results 2 s later, best check 0.2 s after that.
 */
#include "rules/timeCounter.h"

#include "ads/AdsCotroller.h"
#include "audio/soundManager.h"
#include "blade/timeController.h"
#include "engine/game_services.h"
#include "engine/render.h"
#include "engine/world.h"
#include "rules/bestCheck.h"
#include "rules/downCol.h"
#include "screens/UIManager.h"
#include "spawn/fruitSpawner.h"
#include "spawn/sideThrow.h"
#include "state/globalValue.h"
#include "state/modes.h"
#include "state/names.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// "{00:00} : {1:00}": whole numbers, halves away from zero, at least two digits.
std::string display(float minutes, float seconds) {
    char buf[32];
    // Rounding applies to each part alone: 1 and 9.6 give "01 : 10", but seconds of 59.5 or more
    // would give 60, so the caller caps them.
    std::snprintf(buf, sizeof buf, "%02ld : %02ld", std::lround(minutes), std::lround(seconds));
    return buf;
}

// Ties a display text to the member flag that marks it as used, so one loop can test and set the
// flags of whichever timeCounter runs it.
struct Reading {
    const char* text;
    bool timeCounter::*flag;
};
const Reading kFreezeReadings[] = {{"01 : 40", &timeCounter::oneLoop},
                                   {"01 : 10", &timeCounter::twoLoop},
                                   {"00 : 40", &timeCounter::threeLoop},
                                   {"00 : 25", &timeCounter::fourLoop},
                                   {"00 : 10", &timeCounter::fiveLoop}};
const char* const kLastSix[] = {"00 : 06", "00 : 05", "00 : 04", "00 : 03", "00 : 02", "00 : 01"};

} // namespace

void timeCounter::onStart() {
    onc = false;
    tick = gameObject().getComponent<mv::AudioSource>();
    AdsCotroller::HideAds();
    // Without a mode or a positive countdown the timer is not started, and stop keeps its initial
    // true.
    const ModeInfo* mode = modeForScene(world().activeScene());
    if (mode && mode->countdown > 0.0f) startTimer(mode->countdown);
}

void timeCounter::onUpdate() {
    countdownStep();
}

void timeCounter::startTimer(float from) {
    timeLeft = from;
    stop = false;
    // The first step runs at once, so one frame's time is already gone when this returns.
    countdownStep();
}

bool timeCounter::inLastSix() const {
    // Compares the rounded text, so this turns true at about 6.5 s left, slightly before the pulse
    // and tick begin at 6.0; "00 : 00" is not in the list.
    return std::find(std::begin(kLastSix), std::end(kLastSix), reading_) != std::end(kLastSix);
}

void timeCounter::countdownStep() {
    mv::World& w = world();
    reading_ = display(minutes, seconds);
    if (text) text->text = reading_;
    if (globalValue::gameIsOver) {
        stop = true;
        return;
    }
    if (stop) return;
    timeLeft -= w.deltaTime();
    minutes = std::floor(timeLeft / 60.0f);
    // The cap stops 59.7 s from rounding up to "00 : 60"; it reads "00 : 59" instead.
    seconds = std::min(59.0f, std::fmod(timeLeft, 60.0f));
    // Once timeLeft drops below zero the floor gives -1, so both parts are set to zero to keep a
    // negative time off the display.
    if (minutes < 0.0f) {
        stop = true;
        minutes = 0.0f;
        seconds = 0.0f;
    }
    if (timeLeft <= 6.0f) {
        if (!ui_) ui_ = w.findObjectOfType<UIManager>();
        bool paused = ui_ && ui_->pauseCanvas && ui_->pauseCanvas->activeInHierarchy();
        if (paused) {
            if (tick) tick->pause();
        } else {
            if (timeText)
                if (auto* anim = timeText->getComponent<mv::Animator>())
                    anim->setTrigger(triggers::kTimeAnim);
            // Testing isPlaying keeps the tick from being started again on each frame of the last
            // six seconds.
            if (globalValue::isMusic && tick && !tick->isPlaying()) tick->play();
        }
    }
    if (timeLeft <= 0.0f) timeUp();
    // A reading stays up for about a second, "01 : 40" from roughly 100.5 to 99.5 s, so the flag
    // limits it to one throw. A 60 s countdown never shows the first two readings and throws at
    // the last three.
    for (const Reading& r : kFreezeReadings)
        if (reading_ == r.text && !(this->*r.flag)) {
            freezySpawner();
            this->*r.flag = true;
        }
}

void timeCounter::timeUp() {
    mv::World& w = world();
    // First, so that what the banners switch off below already sees the game as over.
    downCol::invokeCancel = true;
    globalValue::trailStopper = true;
    globalValue::gameIsOver = true;
    for (mv::GameObject* banner : {frenzyCan.get(), freezyCan.get(), doubleCan.get()})
        if (banner && banner->activeInHierarchy()) {
            // A double-score total not yet paid is paid now, once.
            if (banner == doubleCan.get())
                if (auto* blade = w.findObjectOfType<timeController>())
                    if (const ModeInfo* mode = modeForScene(w.activeScene()))
                        blade->payDouble(*mode->score);
            banner->setActive(false);
        }
    if (auto* fruits = w.findObjectOfType<fruitSpawner>()) fruits->cancelScheduled();
    mv::setAnimatorEnabled(timeText.get(), false);
    if (!lpOnce) {
        soundManager::soundFX(overClip);
        lpOnce = true;
        w.count("endings.time");
        // One leaderboard row per game: its peak score, bonus included; a bomb taken after
        // the peak does not lower it.
        const ModeInfo* mode = modeForScene(w.activeScene());
        if (mode && w.services().gameServices) {
            // The peak is updated by UIManager::storeBest and may not yet include a double score
            // paid just above, so the larger value is taken: score 130 against peak 110 reports
            // 130.
            const int32_t peak = std::max(*mode->score, modeState::gamePeak);
            (void)w.services().gameServices->leaderboardId(mode->leaderboard);
            w.services().gameServices->reportScore(mode->leaderboard, static_cast<int64_t>(peak));
        }
    }
    // The step that called this may have just started the tick, so it is silenced here; later
    // steps return before reaching the audio code.
    if (tick) tick->pause();
    startRoutine(lableWait());
}

void timeCounter::freezySpawner() {
    if (globalValue::gameIsOver) return;
    sideThrow(world(), paths::kFreezer, posInt, "thrown.freezer");
}

mv::Routine timeCounter::lableWait() {
    co_await mv::seconds(1.5);
    if (overLable) overLable->setActive(true);
    startRoutine(overWait());
}

mv::Routine timeCounter::overWait() {
    co_await mv::seconds(2.0);
    mv::World& w = world();
    const char* counter = keys::kTimeCounterAds;
    if (const ModeInfo* mode = modeForScene(w.activeScene())) counter = mode->adsCounterKey;
    // Counted in the file: another copy of the game may count its games too.
    int games = w.addInt(counter, 1);
    startRoutine(iswaitads());
    if (games % 2 == 0) AdsCotroller::ShowAds();
    if (overCanvas) overCanvas->setActive(true);
    startRoutine(updateCor());
}

mv::Routine timeCounter::updateCor() {
    co_await mv::seconds(0.2);
    mv::World& w = world();
    const ModeInfo* mode = modeForScene(w.activeScene());
    if (!mode || mode->countdown <= 0.0f) co_return;
    // showBestIfReached can only switch the marker on, so a score below the best has to switch it
    // off here.
    if (*mode->score < w.getInt(mode->bestKey)) {
        if (ImageOfBest) ImageOfBest->setActive(false);
        co_return;
    }
    showBestIfReached(w, *mode->score, mode->bestKey, ImageOfBest.get(), onc);
}

mv::Routine timeCounter::iswaitads() {
    co_await mv::seconds(0.2);
    AdsCotroller::ShowAdsbanner();
}
