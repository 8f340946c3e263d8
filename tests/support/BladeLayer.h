#pragma once
// Whether the blade's rays can reach an object: a ray along the view through its centre, cast
// as the blade casts (layer mask 1024), hits it, and the same ray on every other layer does not.
// This asks the physics world, not the object's layer field.

#include "engine/physics.h"
#include "engine/world.h"
#include "state/names.h"

inline bool theBladeCanCut(mv::World& w, mv::GameObject& o) {
    const glm::vec3 at = o.transform().position();
    const glm::vec3 from{at.x, at.y, at.z - 5.0f}, along{0.0f, 0.0f, 1.0f};
    auto hitsIt = [&](uint32_t mask) {
        auto hit = w.raycast(from, along, 10.0f, mask);
        return hit && hit->collider && &hit->collider->gameObject() == &o;
    };
    return hitsIt(kCuttableMask) && !hitsIt(~kCuttableMask);
}
