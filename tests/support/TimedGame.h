#pragma once
// A whole timed game, Arcade (scene 2) or Relax (scene 3), through app::Session and entered
// from the menu, with the pointer and placing helpers of ClassicGame. `begin(quiet)` runs to
// the start of play; a quiet game throws nothing of its own (no regular fruit, no bombs, no
// scheduled bonus fruit except the freeze fruit of the countdown and the 12 s double-score
// throw), so that the test places every object itself.

#include "blade/timeController.h"
#include "rules/timeCounter.h"
#include "spawn/bombSpawner.h"
#include "spawn/fruitSpawner.h"
#include "support/ClassicGame.h"

struct TimedGame : ClassicGame {
    timeController* tc = nullptr;
    timeCounter* clock = nullptr;
    double start = 0.0; // game time of the first frame of play

    explicit TimedGame(int scene = 2, std::string dataDir = {}, uint64_t seed = 1)
        : ClassicGame(std::move(dataDir), seed, scene) {}

    void begin(bool quiet = true) {
        // The starter switches play on 6 s after the scene was built, in the frame whose
        // clock passes 6 s.
        while (!clock) {
            s.frame();
            attachTimed();
        }
        start = now();
        if (!quiet) return;
        if (auto* l = world().findObjectOfType<fruitSpawner>()) l->fruits.clear();
        tc->cancelScheduled("frenzySpawner");
        s.frame(); // the bomb launcher created with the controller first runs
        if (auto* b = world().findObjectOfType<bombSpawner>()) b->cancelScheduled();
    }
    void attachTimed() {
        tc = world().findObjectOfType<timeController>();
        clock = world().findObjectOfType<timeCounter>();
    }
    // Seconds of play so far.
    double played() { return now() - start; }
    int counter(const char* name) { return static_cast<int>(world().counter(name)); }
};
