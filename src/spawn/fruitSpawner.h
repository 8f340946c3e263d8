#pragma once
// Throws a random fruit at a random place at random intervals while the game runs.

#include "engine/audio.h"
#include "engine/object.h"

#include <string>
#include <vector>

class fruitSpawner final : public mv::Component {
  public:
    std::vector<std::string> fruits; // fruit templates by resource path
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
