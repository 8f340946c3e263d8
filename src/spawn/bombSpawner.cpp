/*
 * Throws bombs on a repeating timer, tied to the fruit launcher being active. Enabling records the
 * scene and schedules spawnBomb under the name the constructor registered. Each call takes its
 * template from that scene's mode row, until downCol::invokeCancel cancels the timer.
 */
#include "spawn/bombSpawner.h"

#include "audio/soundManager.h"
#include "engine/world.h"
#include "rules/downCol.h"
#include "spawn/fruitSpawner.h"
#include "state/modes.h"
#include "state/names.h"

#include <string>
#include <string_view>

bombSpawner::bombSpawner() {
    method("spawnBomb", &bombSpawner::spawnBomb);
}

void bombSpawner::onStart() {
    int scene = world().activeScene();
    if (scene == 2 || scene == 3) fruitSpawnr = world().find(names::kFruitSpawner);
}

void bombSpawner::onEnable() {
    scn = world().activeScene();
    // The first call comes after 6 s, the next at 14 s.
    scheduleRepeating("spawnBomb", 6.0, 8.0);
}

void bombSpawner::onUpdate() {
    if (downCol::invokeCancel) cancelScheduled();
}

void bombSpawner::spawnBomb() {
    if (!fruitSpawnr || !fruitSpawnr->activeInHierarchy()) return;
    mv::World& w = world();
    soundManager::soundFX(spawnClip);
    mv::Ref<mv::GameObject> bomb;
    if (const ModeInfo* mode = modeForScene(scn)) {
        // Named after its template: "Bomb" in Classic, "minus10" in the timed modes.
        std::string_view path = mode->bombTemplate;
        bomb = w.create(path);
        if (bomb) bomb->name = std::string(path.substr(path.rfind('/') + 1));
    }
    // Drawn before the null check, so a failed creation still uses up this number.
    float x = w.random().rangeFloat(-kLaunchHalfWidth, kLaunchHalfWidth);
    if (!bomb) return;
    bomb->transform().setPosition({x, -6.67f, 20.0f});
    bomb->layer = kCuttableLayer;
    w.count("thrown.bomb");
}
