#pragma once
// A World over the game's own scenes and templates, as the benchmark rigs open it.

#include "backends/bullet/bullet_physics.h"
#include "content/content.h"
#include "content/fruit_kinds.h"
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

// Throws fruit, kinds in turn, over the launch band's width and a middle height, until `target`
// are in the air when `inAir` already are.
inline void throwFruitUpTo(mv::World& world, int inAir, int target) {
    auto kinds = content::fruitKinds();
    for (int n = inAir; n < target; ++n) {
        const auto& k = kinds[static_cast<size_t>(n) % kinds.size()];
        float x = world.random().rangeFloat(-6.5f, 6.5f);
        world.create(content::fruitPath(k), {x, world.random().rangeFloat(-4.0f, 3.0f), 20.0f});
    }
}
