#pragma once
// A World stepped frame by frame at 1/60 s with a pointer the test moves, over the game's own
// registry or a bare one of the test's (its scene holds only the camera; tests add their objects
// with world().build(...)). Silent, or with a sound output that keeps every voice's current
// volume (AudibleWorld). Game statics are reset for every test world.

#include "backends/bullet/bullet_physics.h"
#include "content/content.h"
#include "engine/camera.h"
#include "engine/world.h"
#include "state/statics.h"
#include "support/TrackingAudio.h"

#include <memory>
#include <string>

struct TestWorld {
    mv::Registry registry;
    TrackingAudio audio; // outlives the world, whose sources stop their voices on removal
    std::unique_ptr<mv::World> world;
    mv::InputState input;

    // Over the game's own scenes and templates, starting in `scene`.
    TestWorld(const mv::Registry& game, int scene, uint64_t seed = 1) {
        open(game, scene, seed, false);
    }

    // A bare registry whose scene `scene` holds only the camera.
    explicit TestWorld(uint64_t seed = 1, int scene = 0, bool audible = false) {
        registry.addScene(scene, [](mv::World& w) {
            mv::GameObject* cam = content::object(w, "Main Camera", {0.0f, 0.0f, -10.0f});
            cam->addComponent<mv::Camera>();
        });
        open(registry, scene, seed, audible);
    }

    void open(const mv::Registry& reg, int scene, uint64_t seed, bool audible) {
        resetProcessState();
        mv::WorldDesc d;
        d.physics = mv::makeBulletPhysics();
        d.seed = seed;
        d.registry = &reg;
        if (audible) d.audio = &audio;
        world = std::make_unique<mv::World>(std::move(d));
        world->loadSceneNow(scene);
    }
    mv::World& w() { return *world; }

    void frame() {
        world->step(1.0 / 60.0, input);
        input.pressed = input.released = input.backReleased = false;
        input.tabPressed = input.shiftHeld = input.enterPressed = input.spacePressed = false;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    // Frames until the realtime clock has reached `t` seconds.
    void until(double t) {
        while (world->realtime() < t - 1e-9)
            frame();
    }
    // A silent clip of `seconds` (audible worlds).
    const mv::AudioClip* clip(std::string name, float seconds) {
        mv::ClipData data{std::move(name),
                          std::vector<float>(static_cast<size_t>(seconds * mv::kSampleRate))};
        return world->addClip(data);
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

// A bare world whose voices the test can listen to.
struct AudibleWorld : TestWorld {
    explicit AudibleWorld(int sceneIndex = 0, uint64_t seed = 1)
        : TestWorld(seed, sceneIndex, true) {}
};
