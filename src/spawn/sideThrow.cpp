/*
 * Turns a template path into one thrown bonus fruit; a null result means creation failed and
 * nothing was counted.
 */
#include "spawn/sideThrow.h"

#include "engine/physics.h"
#include "engine/world.h"

mv::Ref<mv::GameObject> sideThrow(mv::World& w, const char* path, std::array<int, 2>& posInt,
                                  const char* counter) {
    mv::Ref<mv::GameObject> fruit = w.create(path);
    posInt = {12, -12};
    // The side is drawn even when creation failed.
    int k = w.random().rangeInt(0, 2);
    if (!fruit) return fruit;
    fruit->transform().setPosition(
        {static_cast<float>(posInt[static_cast<size_t>(k)]), -1.5f, 20.0f});
    w.count(counter);
    float x = fruit->transform().position().x;
    if (x == 0.0f) return fruit;
    // From x = 12 the push is (-300, 300, 0), from -12 it is (300, 300, 0).
    glm::vec2 dir = x > 0.0f ? glm::vec2(-1.0f, 1.0f) : glm::vec2(1.0f, 1.0f);
    if (auto* rb = fruit->getComponent<mv::RigidBody>())
        rb->addForce({dir.x * 300.0f, dir.y * 300.0f, 0.0f});
    return fruit;
}
