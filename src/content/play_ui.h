#pragma once
// The screens every play scene shares: HUD, pause screen, results screen, fade, the double-score
// display, the blade trail and the sound objects.

#include "engine/render.h"
#include "engine/ui.h"
#include "engine/world.h"

class UIManager;
class cutmanager;

namespace content {

struct PlayUi {
    UIManager* ui = nullptr;
    mv::GameObject* scoreDisplay = nullptr; // carries the "once" bounce
    mv::GameObject* pauseCanvas = nullptr;
    mv::GameObject* overCanvas = nullptr; // results screen
    mv::GameObject* imageOfBest = nullptr;
    mv::GameObject* overLable = nullptr; // "Game Over" label
    mv::GameObject* fadeIn = nullptr;
    mv::GameObject* doubleCanvas = nullptr;
    mv::GameObject* blankImage = nullptr;
    mv::GameObject* hud = nullptr;      // the HUD canvas (life markers go here)
    mv::GameObject* overlays = nullptr; // canvas above the HUD
    mv::GameObject* cutter = nullptr;   // the visible blade trail
    mv::UiText* scoreText = nullptr;
    mv::UiText* doubleScoreText = nullptr; // the running double-score total
    mv::UiText* finalScoreText = nullptr;  // results screen
    mv::UiText* bestScoreText = nullptr;   // results screen
    mv::UiText* overTitleText = nullptr;   // results screen: the ending's title over the panel
};

PlayUi buildPlayUi(mv::World& w);
// Camera, sound player and music: what every scene starts with.
void buildStage(mv::World& w);
// What every play scene opens with: the stage, the camera's shake (camManager) and the play
// screens.
PlayUi buildPlayStage(mv::World& w);
// The visible blade trail with its follower.
mv::GameObject* buildCutter(mv::World& w);

// Small tweens the content uses.
mv::Tween bounceTween(float peak, float duration);
mv::Tween fadeOutTween(float duration);
mv::Tween popInTween(float duration);

} // namespace content
