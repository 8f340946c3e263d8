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

// The tag that says a replay is playing, over every scene of it.
void showReplayTag(mv::World& w);

// Small tweens the content uses.
mv::Tween bounceTween(float peak, float duration);
// The same bounce about the point `pin` of the element's parent: the element, at rest at `rest`,
// swells away from it and the pin stays where it is (the left end of a left-aligned number).
mv::Tween bounceTween(float peak, float duration, glm::vec2 rest, glm::vec2 pin);
// The bounce's scale at `t` (0 to 1) of its time.
float bounceScale(float peak, float t);
mv::Tween fadeOutTween(float duration);
mv::Tween popInTween(float duration);

} // namespace content
