#pragma once
// One of the two frenzy launchers inside the frenzy banner: while it is switched on it throws a
// quick stream of fruit, up and to the left ("PS1") or to the right ("PS2").

#include "engine/audio.h"
#include "engine/object.h"

#include <memory_resource>
#include <string_view>
#include <vector>

class frenzyFruitSpawner final : public mv::Component {
  public:
    // Frenzy fruit templates by resource path: views of paths that outlive the scene.
    std::pmr::vector<std::string_view> fruits;
    const mv::AudioClip* spawnClip = nullptr;
    float force = 0.0f;  // strength of the last throw
    float torque = 0.0f; // spin of the last throw

    void onEnable() override;
    void onUpdate() override;

  private:
    mv::Routine spawnObjs();
};
