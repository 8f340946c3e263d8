// One headless frame of the Arcade scene during a frenzy: the two frenzy launchers stream fruit
// and the blade's 80-ray fan sweeps through them, with the air topped up to N fruit. Beside
// BM_ClassicFrame, whose budget it shares.

#include "backends/bullet/bullet_physics.h"
#include "bench_world.h"
#include "blade/timeController.h"
#include "content/content.h"
#include "engine/world.h"
#include "rules/timeCounter.h"
#include "spawn/frenzyFruitBehave.h"
#include "spawn/fruitBehave.h"
#include "state/statics.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

struct FrenzyRig {
    std::unique_ptr<mv::World> world;
    mv::InputState input;
    timeController* blade = nullptr;
    timeCounter* clock = nullptr;
    long frame = 0;

    FrenzyRig() {
        world = openGameWorld(2);
        input.pointer = {200, 360};
        input.held = true;
        input.pressed = true;
        for (int i = 0; i < 6 * 60 + 2; ++i)
            step();
        blade = world->findObjectOfType<timeController>();
        clock = world->findObjectOfType<timeCounter>();
        keepFrenzy();
    }
    // A stroke that sweeps across the middle of the screen and back.
    void step() {
        ++frame;
        input.pointer = {640.0f + 500.0f * std::sin(static_cast<float>(frame) * 0.15f),
                         360.0f + 200.0f * std::cos(static_cast<float>(frame) * 0.11f)};
        world->step(1.0 / 60.0, input);
        input.pressed = false;
    }
    // The frenzy banner up (its launchers stream) and time left on the clock, for ever.
    void keepFrenzy() {
        if (blade && blade->frenzyCanvas && !blade->frenzyCanvas->activeInHierarchy())
            blade->frenzyCanvas->setActive(true);
        if (clock && clock->timeLeft < 20.0f) clock->timeLeft = 50.0f;
    }
    int fruitInAir() {
        int n = 0;
        world->forEachObject([&](mv::GameObject& o) {
            n += o.getComponent<fruitBehave>() || o.getComponent<frenzyFruitBehave>() ? 1 : 0;
        });
        return n;
    }
    void topUp(int target) { throwFruitUpTo(*world, fruitInAir(), target); }
};

void BM_TimedFrenzyFrame(benchmark::State& state) {
    FrenzyRig rig;
    int target = static_cast<int>(state.range(0));
    rig.topUp(target);
    for (auto _ : state) {
        rig.step();
        state.PauseTiming();
        rig.keepFrenzy();
        rig.topUp(target);
        state.ResumeTiming();
    }
    state.counters["fruit"] = target;
    state.counters["cuts/frame"] =
        static_cast<double>(rig.world->counter("cuts")) / static_cast<double>(rig.frame);
}
// The same minute of game in every run (see BM_ManyFruit).
BENCHMARK(BM_TimedFrenzyFrame)
    ->Arg(10)
    ->Arg(30)
    ->Arg(100)
    ->Iterations(3600)
    ->Unit(benchmark::kMicrosecond);

} // namespace
