#pragma once
// Shakes the camera while `shakeDuration` runs down (set by a bomb cut).

#include "engine/object.h"

class UIManager;

class camManager final : public mv::Component {
  public:
    mv::Ref<mv::GameObject> camTransform; // the camera's object
    float shakeDuration = 0.0f;           // seconds of shake left
    float shakeAmount = 0.7f;             // radius of the shake
    float decreaseFactor = 1.0f;

    void onEnable() override;
    void onUpdate() override;

  private:
    glm::vec3 originalPos{0.0f};
    mv::Ref<UIManager> ui_; // the scene's, found once
};
