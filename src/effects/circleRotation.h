#pragma once
// Turns a decoration steadily, a fixed step every frame about its own axes: a "border"
// decoration about its z axis only, any other about all three at once (a slow tumble).

#include "engine/object.h"

class circleRotation final : public mv::Component {
  public:
    // Degrees per frame. At 60 frames a second a border turns once every 4 s; a tumbling
    // decoration turns 0.6 degrees a frame about each of its axes.
    static constexpr float kBorderStep = 1.5f;
    static constexpr float kTumbleStep = 0.6f;

    void onUpdate() override;
};
