/*
 * Starts an endless routine on enable that throws a random fruit every 0.3 to 0.6 seconds. The
 * launcher's own object name picks the direction, and any other name leaves the fruit unpushed.
 * Once downCol::invokeCancel is raised, onUpdate switches the whole object off.
 */
#include "spawn/frenzyFruitSpawner.h"

#include "audio/soundManager.h"
#include "engine/physics.h"
#include "engine/world.h"
#include "rules/downCol.h"
#include "state/globalValue.h"
#include "state/names.h"

void frenzyFruitSpawner::onEnable() {
    world().setTimeScale(1.0f);
    startRoutine(spawnObjs());
}

void frenzyFruitSpawner::onUpdate() {
    if (downCol::invokeCancel) gameObject().setActive(false);
}

mv::Routine frenzyFruitSpawner::spawnObjs() {
    mv::World& w = world();
    for (;;) {
        co_await mv::seconds(w.random().rangeFloat(0.3f, 0.6f));
        // The wait comes first in the loop, so skipping a throw still leads to another wait.
        if (globalValue::gameIsOver || fruits.empty()) continue;
        soundManager::soundFX(spawnClip);
        int index = w.random().rangeInt(0, static_cast<int>(fruits.size()));
        mv::Ref<mv::GameObject> copy = w.create(fruits[static_cast<size_t>(index)]);
        if (!copy) continue;
        w.count("thrown.frenzy");
        const std::string_view name = gameObject().name;
        glm::vec3 dir{0.0f};
        if (name == "PS1")
            dir = {-0.5f, 0.5f, 0.0f};
        else if (name == "PS2")
            dir = {0.5f, 0.5f, 0.0f};
        else {
            copy->layer = kCuttableLayer;
            continue;
        }
        copy->transform().setPosition(transform().localPosition());
        // A draw of 5 gives force 500, so "PS1" pushes by (-250, 250, 0).
        force = w.random().rangeFloat(4.0f, 6.0f) * 100.0f;
        auto* rb = copy->getComponent<mv::RigidBody>();
        if (rb) rb->addForce(dir * force);
        torque = static_cast<float>(w.random().rangeInt(50, 90));
        if (rb) rb->addTorque(glm::vec3(torque));
        copy->layer = kCuttableLayer;
    }
}
