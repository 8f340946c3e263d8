// Scene 1: Classic mode.

#include "audio/soundManager.h"
#include "blade/Controller.h"
#include "content/content.h"
#include "content/fruit_kinds.h"
#include "platform/camera.h"
#include "platform/physics.h"
#include "platform/sound_bank.h"
#include "screens/SceneStarter.h"
#include "spawn/bombSpawner.h"
#include "spawn/fruitSpawner.h"

namespace content {

namespace {

void buildClassic(mv::World& w) {
    mv::GameObject* camera = object(w, "Main Camera", {0.0f, 0.0f, -10.0f});
    camera->tag = "MainCamera";
    camera->addComponent<mv::Camera>();

    object(w, "soundManager")->addComponent<soundManager>();

    // The fruit launcher; the bomb launcher lives under it, so both start together.
    mv::GameObject* launcher = object(w, "fruitSpawner");
    auto* fruits = launcher->addComponent<fruitSpawner>();
    for (const FruitKindInfo& f : fruitKinds()) fruits->fruits.push_back(fruitPath(f));
    fruits->spawnClip = w.clip(mv::clips::kThrow);
    mv::GameObject* bombLauncher = child(*launcher, "bombSpawner");
    auto* bombs = bombLauncher->addComponent<bombSpawner>();
    bombs->fruitSpawnr = launcher;
    bombs->spawnClip = w.clip(mv::clips::kBombThrow);
    launcher->setActive(false);

    mv::GameObject* controller = object(w, "Controller");
    controller->addComponent<Controller>();
    controller->setActive(false);

    // The miss volume: below the launch line, wide and deep enough for every arc.
    mv::GameObject* miss = object(w, "DownCol", {0.0f, -9.0f, 20.0f});
    auto* box = miss->addComponent<mv::BoxCollider>();
    box->size = {60.0f, 2.0f, 60.0f};
    box->isTrigger = true;

    auto* starter = object(w, "SceneStarter")->addComponent<SceneStarter>();
    starter->fruitSpawn = launcher;
    starter->controllr = controller;
}

}  // namespace

void addClassicScene(mv::Registry& r) { r.addScene(1, buildClassic); }

void addPlaceholderScenes(mv::Registry& r) {
    // Until their own content exists, the other scenes are an empty board with a camera.
    for (int index : {0, 2, 3}) {
        r.addScene(index, [](mv::World& w) {
            mv::GameObject* camera = object(w, "Main Camera", {0.0f, 0.0f, -10.0f});
            camera->tag = "MainCamera";
            camera->addComponent<mv::Camera>();
        });
    }
}

}  // namespace content
