#pragma once
// On every launched fruit, bomb and bonus fruit: spins it and throws it up towards the centre
// when it first runs, and removes it a fixed time later.

#include "engine/object.h"
#include "engine/physics.h"

class fruitBehave final : public mv::Component {
  public:
    float force = 0.0f;
    bool loopOnce = true; // not cut yet; the cut resolution acts only while set

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

  private:
    float torque = 0.0f;
    mv::Ref<mv::RigidBody> rb;
};

// Bonus fruit keep their "(Clone)" name and are pushed by their own launchers.
bool isBonusTag(std::string_view tag);
