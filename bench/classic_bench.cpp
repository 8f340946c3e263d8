// One headless frame of the Classic scene with N fruit in the air and the blade's 80-ray fan
// active, and the fan alone.

#include "backends/bullet/bullet_physics.h"
#include "bench_world.h"
#include "blade/Controller.h"
#include "content/content.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/world.h"
#include "spawn/fruitBehave.h"
#include "state/names.h"
#include "state/statics.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

struct ClassicRig {
    std::unique_ptr<mv::World> world;
    mv::InputState input;
    Controller* blade = nullptr;
    long frame = 0;

    ClassicRig() {
        world = openGameWorld(1);
        input.pointer = {200, 360};
        input.held = true;
        input.pressed = true;
        for (int i = 0; i < 6 * 60 + 2; ++i)
            step();
        // Only the fruit the benchmark places: the launchers are off.
        if (mv::GameObject* l = world->find(names::kFruitSpawner)) l->setActive(false);
        // The placed fruit that fall uncut must not end the game: with the game over the
        // blade casts no rays and the frame measures nothing.
        if (mv::GameObject* misses = world->find("DownCol"))
            misses->getComponent<mv::BoxCollider>()->setColliderEnabled(false);
        blade = world->findObjectOfType<Controller>();
    }
    // A stroke that sweeps across the middle of the screen and back.
    void step() {
        ++frame;
        input.pointer = {640.0f + 500.0f * std::sin(static_cast<float>(frame) * 0.15f),
                         360.0f + 200.0f * std::cos(static_cast<float>(frame) * 0.11f)};
        world->step(1.0 / 60.0, input);
        input.pressed = false;
    }
    int fruitInAir() {
        int n = 0;
        world->forEachObject(
            [&](mv::GameObject& o) { n += o.getComponent<fruitBehave>() ? 1 : 0; });
        return n;
    }
    void topUp(int target) { throwFruitUpTo(*world, fruitInAir(), target); }
};

void BM_ClassicFrame(benchmark::State& state) {
    ClassicRig rig;
    int target = static_cast<int>(state.range(0));
    rig.topUp(target);
    for (auto _ : state) {
        rig.step();
        state.PauseTiming();
        rig.topUp(target);
        state.ResumeTiming();
    }
    state.counters["fruit"] = target;
    state.counters["cuts/frame"] =
        static_cast<double>(rig.world->counter("cuts")) / static_cast<double>(rig.frame);
}
// The same minute of game in every run (see BM_ManyFruit).
BENCHMARK(BM_ClassicFrame)
    ->Arg(10)
    ->Arg(30)
    ->Arg(100)
    ->Iterations(3600)
    ->Unit(benchmark::kMicrosecond);

void BM_RayFan(benchmark::State& state) {
    ClassicRig rig;
    rig.topUp(30);
    rig.step();
    for (auto _ : state) {
        rig.blade->trial_alpha = 0.75f;
        rig.blade->Control();
    }
}
BENCHMARK(BM_RayFan)->Unit(benchmark::kMicrosecond);

// The fan of a pointer at rest beside a fruit: the trail has collapsed onto one point, whose
// rays pass through the fruit's box without meeting the fruit.
void BM_RayFanAtRest(benchmark::State& state) {
    ClassicRig rig;
    const glm::vec3 beside{2.4f, 1.4f, 0.0f}; // on the trail's plane, 0.57 from the centre
    rig.world->build([&] {
        mv::GameObject* fruit = rig.world->createObject("fruit");
        fruit->layer = kCuttableLayer;
        fruit->transform().setLocalPosition({2.0f, 1.0f, 20.0f});
        fruit->addComponent<mv::SphereCollider>()->radius = 0.5f;
    });
    rig.step();
    // The pointer rests there: the automatic points keep the trail on it.
    BladeController& blade = *rig.blade;
    blade.fire = blade.started = blade.fire_down = blade.fire_up = false;
    blade.start = blade.end = rig.world->mainCamera()->worldToScreen(beside);
    blade.start.z = blade.end.z = 0.0f;
    blade.trailPositions.fill(beside);
    const int64_t hits = rig.world->counter("ray_hits");
    for (auto _ : state) {
        blade.trial_alpha = 0.75f;
        blade.Control();
    }
    if (rig.world->counter("ray_hits") != hits) state.SkipWithError("the fan met the fruit");
}
BENCHMARK(BM_RayFanAtRest)->Unit(benchmark::kMicrosecond);

} // namespace
