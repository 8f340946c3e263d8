#pragma once
// A bare World, like TestWorld, that also has a sound output which keeps every voice's current
// volume, and clips of the lengths a test asks for. Its scene `index` holds only the camera;
// tests add their objects with world().build(...).

#include "backends/bullet/bullet_physics.h"
#include "content/content.h"
#include "engine/camera.h"
#include "engine/world.h"
#include "state/statics.h"
#include "support/TrackingAudio.h"

#include <memory>
#include <string>

struct AudibleWorld {
    mv::Registry registry;
    TrackingAudio audio; // outlives the world, whose sources stop their voices on removal
    std::unique_ptr<mv::World> world;
    mv::InputState input;

    explicit AudibleWorld(int sceneIndex = 0, uint64_t seed = 1) {
        resetProcessState();
        registry.addScene(sceneIndex, [](mv::World& w) {
            mv::GameObject* cam = content::object(w, "Main Camera", {0.0f, 0.0f, -10.0f});
            cam->addComponent<mv::Camera>();
        });
        mv::WorldDesc d;
        d.physics = mv::makeBulletPhysics();
        d.seed = seed;
        d.registry = &registry;
        d.audio = &audio;
        world = std::make_unique<mv::World>(std::move(d));
        world->loadSceneNow(sceneIndex);
    }
    mv::World& w() { return *world; }

    // A silent clip of `seconds`.
    const mv::AudioClip* clip(std::string name, float seconds) {
        mv::ClipData data{std::move(name),
                          std::vector<float>(static_cast<size_t>(seconds * mv::kSampleRate))};
        return world->addClip(data);
    }

    void frame() {
        world->step(1.0 / 60.0, input);
        input.pressed = input.released = input.backReleased = false;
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
    void press(glm::vec2 p) {
        input.pointer = p;
        input.pressed = input.held = true;
    }
    void move(glm::vec2 p) { input.pointer = p; }
    void release() {
        input.released = true;
        input.held = false;
    }
};
