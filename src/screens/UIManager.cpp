#include "screens/UIManager.h"

#include "ads/AdsCotroller.h"
#include "blade/BladeController.h"
#include "blade/timeController.h"
#include "engine/world.h"
#include "rules/downCol.h"
#include "screens/cutmanager.h"
#include "state/globalValue.h"
#include "state/modes.h"

#include <array>
#include <charconv>
#include <string>
#include <string_view>

void UIManager::onCreate() {
    for (const ModeInfo* m = modesBegin(); m != modesEnd(); ++m)
        *m->score = 0;
    modeState::gamePeak = 0;
    world().setTimeScale(1.0f);
}

void UIManager::onStart() {
    AdsCotroller::HideAds();
}

void UIManager::onUpdate() {
    mv::World& w = world();
    int scene = w.activeScene();
    const ModeInfo* mode = modeForScene(scene);
    if (mode) {
        if (dbObject && dbObject->activeInHierarchy()) {
            // The scene's blade, looked up once and again only if it went.
            if (!blade_ || !blade_->gameObject().activeInHierarchy())
                blade_ = mv::Ref<BladeController>(w.findObjectOfType<BladeController>());
            int total = blade_ ? blade_->doubleInt : 0;
            if (doubleScoreText) showNumber(*doubleScoreText, total);
        } else {
            int live = *mode->score;
            if (ScoreText) showNumber(*ScoreText, live);
            if (finalScore) showNumber(*finalScore, live);
            const int best = storeBest(); // read once, raised first if the score passed it
            if (bestScore) showNumber(*bestScore, best);
        }
    }
    const mv::InputState& in = w.input();
    const bool paused = pausedBefore_ && pauseCanvas && pauseCanvas->activeInHierarchy();
    const bool results = overCanvas && overCanvas->activeInHierarchy();
    if (in.backReleased) {
        if (results)
            Home();
        else if (paused)
            Resume();
        else if (!globalValue::gameIsOver)
            pause();
    } else if (paused && (in.spacePressed || (in.enterPressed && !mv::focusedButton(w)))) {
        Resume();
    }
    pausedBefore_ = pauseCanvas && pauseCanvas->activeInHierarchy();
}

// A number on a label, written only when it changed (no new string a frame).
void UIManager::showNumber(mv::UiText& label, int value) {
    std::array<char, 16> digits{};
    auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    const std::string_view shown(digits.data(), static_cast<size_t>(end - digits.data()));
    if (ec == std::errc() && label.text != shown) label.text.assign(shown);
}

int UIManager::storeBest() {
    mv::World& w = world();
    int scene = w.activeScene();
    const ModeInfo* mode = modeForScene(scene);
    if (!mode) return 0;
    const int best = w.getInt(mode->bestKey);
    if (dbObject && dbObject->activeInHierarchy()) return best;
    int live = *mode->score;
    if (live > modeState::gamePeak) modeState::gamePeak = live;
    // Raised in the file, never written back from memory: another copy of the game may hold
    // a higher best.
    return best < live ? w.raiseInt(mode->bestKey, live) : best;
}

void UIManager::storeBest(mv::World& w) {
    if (auto* ui = w.findObjectOfType<UIManager>()) ui->storeBest();
}

void UIManager::pause() {
    if (globalValue::gameIsOver) return;
    globalValue::trailStopper = true;
    AdsCotroller::ShowAdsbanner();
    if (pauseCanvas) pauseCanvas->setActive(true);
    // Held, not set: a launcher switched on, a bonus or the end of a slow-down in this frame
    // or later leaves the game stopped until Resume.
    world().holdTime();
}

void UIManager::Resume() {
    globalValue::trailStopper = false;
    if (pauseCanvas) pauseCanvas->setActive(false);
    AdsCotroller::HideAds();
    // The scale the game would have had: 0.5 during a freeze's slow-down, otherwise 1.
    world().releaseTime();
}

void UIManager::Home() {
    globalValue::trailStopper = false;
    world().loadScene(0);
}

void UIManager::Retry() {
    world().loadScene(world().activeScene());
    world().setTimeScale(1.0f);
    downCol::invokeCancel = false;
    globalValue::gameIsOver = false;
    globalValue::trailStopper = false;
}
