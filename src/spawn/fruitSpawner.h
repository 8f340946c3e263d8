#pragma once
// Throws a random fruit at a random place at random intervals while the game runs.

#include "engine/audio.h"
#include "engine/object.h"

#include <memory_resource>
#include <string_view>
#include <vector>

// Fruit and bombs are thrown from x in [-kLaunchHalfWidth, kLaunchHalfWidth] and fly inwards,
// so every window must show that band (plus a fruit's half-size) across.
constexpr float kLaunchHalfWidth = 6.5f;
constexpr float kLaunchMargin = 1.2f; // fruit drift a little past it, and have their size

class fruitSpawner final : public mv::Component {
  public:
    // Fruit templates by resource path: views of paths that outlive the scene.
    std::pmr::vector<std::string_view> fruits;
    const mv::AudioClip* spawnClip = nullptr;
    mv::Ref<mv::GameObject> frenzyy; // outside scene 1, fruit comes only while it exists

    float delay = 0.0f; // the current wait of spawnObjs

    void onEnable() override;
    void onStart() override;
    void onUpdate() override;

  private:
    bool warnedEmpty_ = false;
    mv::Routine spawnObjs();
};
