#pragma once
// Throws a bomb every eight seconds while the fruit launcher is active.

#include "engine/audio.h"
#include "engine/object.h"

class bombSpawner final : public mv::Component {
  public:
    int scn = -1;                        // the active scene when last enabled
    mv::Ref<mv::GameObject> fruitSpawnr; // set in scene 1; looked up by name in 2 and 3
    const mv::AudioClip* spawnClip = nullptr;

    bombSpawner();
    void onStart() override;
    void onEnable() override;
    void onUpdate() override;
    void spawnBomb();
};
