// The physics hot path of a frame: one fixed step with a throw of fruit in the air, and the
// blade's ray fan (80 parallel rays along +z from the camera plane, layer mask 1 << 10).

#include "backends/bullet/bullet_physics.h"
#include "engine/physics_backend.h"

#include <array>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

constexpr int kFruitCount = 30;
constexpr float kStep = 0.02f;
constexpr uint32_t kFruitMask = 1u << 10;

// A play scene's bodies: the miss volume under the view and 30 capsule fruit thrown up from
// below it, as the launchers place them (x in [-6.5, 6.5], z in [10, 30]).
struct Scene {
    Scene() {
        physics->create({.shape = {.kind = mv::ShapeKind::Box, .halfExtents = {30, 1, 30}},
                         .position = {0, -12, 20},
                         .dynamic = false,
                         .trigger = true});
        for (int i = 0; i < kFruitCount; ++i)
            fruit.push_back(physics->create(
                {.shape = {.kind = mv::ShapeKind::Capsule, .radius = 0.45f, .height = 1.3f},
                 .layer = 10}));
        launch();
    }

    // Every fruit starts anew at y = -6 with an upward throw and a spin.
    void launch() {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> x(-6.5f, 6.5f), z(10.0f, 30.0f), up(400.0f, 630.0f),
            side(-60.0f, 60.0f), spin(-2.0f, 2.0f);
        for (mv::BodyId id : fruit) {
            physics->setPose(id, {x(random), -6.0f, z(random)}, glm::quat(1, 0, 0, 0));
            physics->setVelocity(id, glm::vec3(0.0f));
            physics->addForce(id, {side(random), up(random), 0.0f});
            physics->addTorque(id, {spin(random), spin(random), spin(random)});
        }
    }

    std::unique_ptr<mv::PhysicsBackend> physics = mv::makeBulletPhysics();
    std::vector<mv::BodyId> fruit;
};

void BM_BulletStep30(benchmark::State& state) {
    Scene scene;
    int steps = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.physics->step(kStep).data());
        // A throw lasts about 2.5 s; throw again every 2 s so the fruit stay in flight.
        if (++steps == 100) {
            state.PauseTiming();
            scene.launch();
            steps = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_BulletStep30);

// Rays of the blade fan: the trail crosses the view, so half of them aim at a fruit and half go
// through random points of the view (half-height 5, 16:9).
std::array<glm::vec3, 80> fanOrigins(const Scene& scene) {
    std::array<glm::vec3, 80> origins;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(-8.9f, 8.9f), y(-5.0f, 5.0f), jitter(-0.4f, 0.4f);
    for (size_t i = 0; i < origins.size(); ++i) {
        if (i % 2 == 0) {
            glm::vec3 p;
            glm::quat q;
            scene.physics->getPose(scene.fruit[(i / 2) % scene.fruit.size()], p, q);
            origins[i] = {p.x + jitter(random), p.y + jitter(random), -10.0f};
        } else {
            origins[i] = {x(random), y(random), -10.0f};
        }
    }
    return origins;
}

void BM_BulletRayCast30(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < 40; ++i)
        scene.physics->step(kStep); // fruit near the top of the throw
    const std::array<glm::vec3, 80> origins = fanOrigins(scene);
    size_t ray = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        auto hit = scene.physics->rayCast(origins[ray], {0, 0, 1}, 100.0f, kFruitMask);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
        ray = ray + 1 == origins.size() ? 0 : ray + 1;
    }
    state.counters["hit_ratio"] =
        benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BulletRayCast30);

// One frame's worth of the fan: 80 rays.
void BM_BulletRayFan80(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < 40; ++i)
        scene.physics->step(kStep);
    const std::array<glm::vec3, 80> origins = fanOrigins(scene);
    for (auto _ : state)
        for (const glm::vec3& origin : origins)
            benchmark::DoNotOptimize(scene.physics->rayCast(origin, {0, 0, 1}, 100.0f, kFruitMask));
}
BENCHMARK(BM_BulletRayFan80);

} // namespace
