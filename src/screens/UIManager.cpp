#include "screens/UIManager.h"

#include "ads/AdsCotroller.h"
#include "blade/BladeController.h"
#include "blade/timeController.h"
#include "engine/world.h"
#include "rules/downCol.h"
#include "screens/cutmanager.h"
#include "state/globalValue.h"
#include "state/modes.h"

#include <string>

void UIManager::onCreate() {
    for (const ModeInfo* m = modesBegin(); m != modesEnd(); ++m)
        *m->score = 0;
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
            auto* blade = w.findObjectOfType<BladeController>();
            int total = blade ? blade->doubleInt : 0;
            if (doubleScoreText) doubleScoreText->text = std::to_string(total);
        } else {
            int live = *mode->score;
            std::string shown = std::to_string(live);
            if (ScoreText) ScoreText->text = shown;
            if (finalScore) finalScore->text = shown;
            // Stored the same frame the live score passes it: a kill at any moment keeps it.
            if (w.getInt(mode->bestKey) < live) w.setInt(mode->bestKey, live);
            if (bestScore) bestScore->text = std::to_string(w.getInt(mode->bestKey));
        }
    }
    if (w.input().backReleased && !globalValue::gameIsOver) pause();
}

void UIManager::pause() {
    if (globalValue::gameIsOver) return;
    globalValue::trailStopper = true;
    AdsCotroller::ShowAdsbanner();
    if (pauseCanvas) pauseCanvas->setActive(true);
    world().setTimeScale(0.0f);
}

void UIManager::Resume() {
    globalValue::trailStopper = false;
    if (pauseCanvas) pauseCanvas->setActive(false);
    AdsCotroller::HideAds();
    world().setTimeScale(timeController::isFreezy ? 0.5f : 1.0f);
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
