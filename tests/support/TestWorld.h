#pragma once
// A bare World over a registry of the test's own, stepped frame by frame at 1/60 s with a
// pointer the test moves. Game statics are reset for every test world.

#include "backends/bullet/bullet_physics.h"
#include "content/content.h"
#include "engine/camera.h"
#include "engine/world.h"
#include "state/statics.h"

#include <memory>

struct TestWorld {
    mv::Registry registry;
    std::unique_ptr<mv::World> world;
    mv::InputState input;

    // Over the game's own scenes and templates, starting in `scene`.
    TestWorld(const mv::Registry& game, int scene, uint64_t seed = 1) {
        resetProcessState();
        mv::WorldDesc d;
        d.physics = mv::makeBulletPhysics();
        d.seed = seed;
        d.registry = &game;
        world = std::make_unique<mv::World>(std::move(d));
        world->loadSceneNow(scene);
    }

    explicit TestWorld(uint64_t seed = 1) {
        resetProcessState();
        registry.addScene(0, [](mv::World& w) {
            mv::GameObject* cam = content::object(w, "Main Camera", {0.0f, 0.0f, -10.0f});
            cam->addComponent<mv::Camera>();
        });
        mv::WorldDesc d;
        d.physics = mv::makeBulletPhysics();
        d.seed = seed;
        d.registry = &registry;
        world = std::make_unique<mv::World>(std::move(d));
        world->loadSceneNow(0);
    }
    mv::World& w() { return *world; }

    void frame() {
        world->step(1.0 / 60.0, input);
        input.pressed = input.released = input.backReleased = false;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    void press(glm::vec2 p) {
        input.pointer = p;
        input.pressed = input.held = true;
    }
    void move(glm::vec2 p) { input.pointer = p; }
    void release() {
        input.released = true;
        input.held = false;
    }
    // Pixels of a world point through the main camera.
    glm::vec2 screenOf(glm::vec3 p) {
        glm::vec3 s = world->mainCamera()->worldToScreen(p);
        return {s.x, s.y};
    }
};
