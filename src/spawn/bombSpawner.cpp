#include "spawn/bombSpawner.h"

#include "audio/soundManager.h"
#include "engine/world.h"
#include "rules/downCol.h"
#include "state/names.h"

bombSpawner::bombSpawner() {
    method("spawnBomb", &bombSpawner::spawnBomb);
}

void bombSpawner::onStart() {
    int scene = world().activeScene();
    if (scene == 2 || scene == 3) fruitSpawnr = world().find(names::kFruitSpawner);
}

void bombSpawner::onEnable() {
    scn = world().activeScene();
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
    if (scn == 1) {
        bomb = w.create(paths::kClassicBomb);
        if (bomb) bomb->name = names::kBomb;
    } else if (scn == 2 || scn == 3) {
        bomb = w.create(paths::kTimedBomb);
        if (bomb) bomb->name = names::kMinus10;
    }
    float x = w.random().rangeFloat(-6.5f, 6.5f);
    if (!bomb) return;
    bomb->transform().setPosition({x, -6.67f, 20.0f});
    bomb->layer = kCuttableLayer;
    w.count("thrown.bomb");
}
