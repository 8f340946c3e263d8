#pragma once
// A sprite that grows from nothing (or, given a pop, appears readable and springs to size), then
// rises and fades, and is removed 7 s after its first frame. Two objects, "60seconds" and
// "120seconds", reveal their first child instead of rising. Goes on the object that carries the
// sprite renderer.

#include "engine/object.h"
#include "engine/routine.h"

class animManager final : public mv::Component {
  public:
    // Rise speed factor: the sprite rises moveSpeed / 2 world units per second. Set by the
    // template; 0 keeps it in place while it fades.
    float moveSpeed = 0.0f;
    // Where a pop starts, as a share of the full scale; 0 grows from nothing instead. A combo
    // label can be gone a few frames after it appears (the next cut takes it), so it must read
    // from its first frame: its template sets this and shows it at that size when it is made.
    float popFrom = 0.0f;

    static constexpr double kLifetime = 7.0;   // seconds of game time after the first frame
    static constexpr float kFullScale = 1.2f;  // growth stops here (overshoot: one frame's step)
    static constexpr float kGrowthRate = 1.5f; // scale units per second
    static constexpr double kHoldTime = 1.5;   // real seconds before the rise (or the reveal)
    static constexpr float kFadeRate = 0.5f;   // opacity per second while rising
    static constexpr float kPopTime = 0.24f;   // seconds from popFrom past full size and back
    static constexpr float kPopPeak = 1.22f;   // the pop's top, as a share of the full scale

    // The pop's scale, as a share of the full scale, `t` seconds after it began.
    static float popShare(float from, float t);

    void onStart() override;
    void onUpdate() override;

    float opacity() const { return alpha; }
    float scale() const { return scaLe; }

  private:
    float alpha = 1.0f;
    float scaLe = 0.0f;

    mv::Routine moveWait();
    mv::Routine sizeIncreaser();
    mv::Routine mover();
    mv::Routine goSpawn();
};
