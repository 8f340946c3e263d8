// Scenes 1 to 3: the play scenes. Classic mode has its own controller and miss volume; the timed
// modes share the timed controller.

#include "blade/Controller.h"
#include "blade/timeController.h"
#include "content/content.h"
#include "content/fruit_kinds.h"
#include "content/play_ui.h"
#include "content/ui_kit.h"
#include "platform/physics.h"
#include "platform/sound_bank.h"
#include "screens/SceneStarter.h"
#include "spawn/bombSpawner.h"
#include "spawn/fruitSpawner.h"
#include "state/names.h"

namespace content {

namespace {

// The fruit launcher; in Classic the bomb launcher lives under it, so both start together.
mv::GameObject* buildLaunchers(mv::World& w, bool withBombs) {
    mv::GameObject* launcher = object(w, names::kFruitSpawner);
    auto* fruits = launcher->addComponent<fruitSpawner>();
    for (const FruitKindInfo& f : fruitKinds()) fruits->fruits.push_back(fruitPath(f));
    fruits->spawnClip = w.clip(mv::clips::kThrow);
    if (withBombs) {
        mv::GameObject* bombLauncher = child(*launcher, "bombSpawner");
        auto* bombs = bombLauncher->addComponent<bombSpawner>();
        bombs->fruitSpawnr = launcher;
        bombs->spawnClip = w.clip(mv::clips::kBombThrow);
    }
    launcher->setActive(false);
    return launcher;
}

// "Go!" when the blade comes alive.
mv::GameObject* buildStartFlash(PlayUi& ui) {
    mv::GameObject* flash = child(*ui.overlays, "startFlash");
    text(*flash, "goText", {0.0f, 40.0f}, anchor::kCentre, "Go!", 170.0f, mv::FontFace::Title,
         mv::Align::Center, colors::kGold);
    auto* anim = flash->addComponent<mv::Animator>();
    anim->whileEnabled = mv::Tween{1.2f, false, [](mv::GameObject& o, float t) {
        float s = 0.8f + 0.5f * t;
        o.transform().setLocalScale(glm::vec3(s));
        for (mv::GameObject* c : o.transform().children())
            if (auto* e = c->getComponent<mv::UiElement>()) e->color.a = t < 0.5f ? 1.0f : 2.0f - 2.0f * t;
    }};
    anim->setEnabled(false);
    // Invisible until its animation runs.
    for (mv::GameObject* c : flash->transform().children())
        if (auto* e = c->getComponent<mv::UiElement>()) e->color.a = 0.0f;
    return flash;
}

void buildClassic(mv::World& w) {
    buildStage(w);
    PlayUi ui = buildPlayUi(w);
    mv::GameObject* launcher = buildLaunchers(w, true);

    mv::GameObject* controller = object(w, "Controller");
    auto* c = controller->addComponent<Controller>();
    c->pauseCanvas = ui.pauseCanvas;
    c->doubleCanvas = ui.doubleCanvas;
    c->blankImage = ui.blankImage;
    c->fadeIn = buildStartFlash(ui);
    controller->setActive(false);

    // The miss volume: below the launch line, wide and deep enough for every arc.
    mv::GameObject* miss = object(w, "DownCol", {0.0f, -9.0f, 20.0f});
    auto* box = miss->addComponent<mv::BoxCollider>();
    box->size = {60.0f, 2.0f, 60.0f};
    box->isTrigger = true;

    auto* starter = object(w, "SceneStarter")->addComponent<SceneStarter>();
    starter->fruitSpawn = launcher;
    starter->controllr = controller;
    starter->fadeIn = ui.fadeIn;
}

void buildTimed(mv::World& w) {
    buildStage(w);
    PlayUi ui = buildPlayUi(w);
    mv::GameObject* launcher = buildLaunchers(w, false);
    mv::GameObject* controller = object(w, "timeController");
    auto* c = controller->addComponent<timeController>();
    c->pauseCanvas = ui.pauseCanvas;
    controller->setActive(false);
    auto* starter = object(w, "SceneStarter")->addComponent<SceneStarter>();
    starter->fruitSpawn = launcher;
    starter->controllr = controller;
    starter->fadeIn = ui.fadeIn;
}

}  // namespace

void addClassicScene(mv::Registry& r) {
    r.addScene(1, buildClassic);
    r.addScene(2, buildTimed);
    r.addScene(3, buildTimed);
}

}  // namespace content
