#pragma once
// Shakes the camera while `shakeDuration` runs down: a bomb cut sets it (1.5 s in Classic,
// 0.5 s in Arcade and Relax). Each frame the camera jumps to a new random offset of up to
// `shakeAmount` around where it stood when the component was enabled, and it is put back
// exactly there on the first frame after the time has run out. Nothing moves, and the time
// does not run down, while the pause screen is shown or in a scene without a UIManager.

#include "engine/object.h"

class UIManager;

class camManager final : public mv::Component {
  public:
    mv::Ref<mv::GameObject> camTransform; // the camera's object; its local position moves
    float shakeDuration = 0.0f;           // seconds of game time left; 0 or less: at rest
    float shakeAmount = 0.7f;             // radius of the shake, world units
    float decreaseFactor = 1.0f;          // how fast shakeDuration runs down

    void onEnable() override;
    void onUpdate() override;

  private:
    glm::vec3 originalPos{0.0f}; // the camera's local position when enabled
    mv::Ref<UIManager> ui_;      // the scene's, found once
};
