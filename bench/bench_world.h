#pragma once
// A World over the game's own scenes and templates, as the benchmark rigs open it.

#include "backends/bullet/bullet_physics.h"
#include "content/content.h"
#include "engine/world.h"
#include "state/statics.h"

#include <cstdint>
#include <memory>

inline std::unique_ptr<mv::World> openGameWorld(int scene, uint64_t seed = 42) {
    resetProcessState();
    mv::WorldDesc d;
    d.physics = mv::makeBulletPhysics();
    d.seed = seed;
    d.registry = &content::registry();
    auto world = std::make_unique<mv::World>(std::move(d));
    world->loadSceneNow(scene);
    return world;
}
