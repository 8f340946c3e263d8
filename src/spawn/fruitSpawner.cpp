/*
 * Runs the endless routine that throws fruit, drawing a fresh wait on each pass. Scene 1 throws
 * until downCol::invokeCancel is raised, while other scenes depend on the frenzyy reference.
 * onStart clears that flag, and onUpdate switches the launcher off once it is set.
 */
#include "spawn/fruitSpawner.h"

#include "audio/soundManager.h"
#include "engine/world.h"
#include "rules/downCol.h"
#include "state/names.h"

void fruitSpawner::onEnable() {
    world().setTimeScale(1.0f);
    startRoutine(spawnObjs());
}

void fruitSpawner::onStart() {
    downCol::invokeCancel = false;
}

void fruitSpawner::onUpdate() {
    if (downCol::invokeCancel) {
        gameObject().setActive(false);
        cancelScheduled();
    }
}

mv::Routine fruitSpawner::spawnObjs() {
    mv::World& w = world();
    for (;;) {
        delay = w.random().rangeFloat(0.1f, 1.0f);
        co_await mv::seconds(delay);
        // Decided after the wait, so a change made during the wait counts for this throw.
        bool throwNow = w.activeScene() == 1 ? !downCol::invokeCancel : static_cast<bool>(frenzyy);
        if (!throwNow) continue;
        if (fruits.empty()) {
            // Nothing to choose from: a content fault, reported once per launcher.
            if (!warnedEmpty_) w.log("fruitSpawner: no fruit templates to throw");
            warnedEmpty_ = true;
            continue;
        }
        soundManager::soundFX(spawnClip);
        int index = w.random().rangeInt(0, static_cast<int>(fruits.size()));
        mv::Ref<mv::GameObject> fruit = w.create(fruits[static_cast<size_t>(index)]);
        // Both draws come before the null check, so a failed creation still uses them up.
        float x = w.random().rangeFloat(-kLaunchHalfWidth, kLaunchHalfWidth);
        float z = w.random().rangeFloat(10.0f, 30.0f);
        if (!fruit) continue;
        fruit->transform().setPosition({x, -6.0f, z});
        fruit->layer = kCuttableLayer;
        w.count("thrown.fruit");
    }
}
