// Scene 1: Classic mode, with its own controller, miss volume and life markers.

#include "art/sound_bank.h"
#include "blade/Controller.h"
#include "content/content.h"
#include "content/fruit_kinds.h"
#include "content/play_ui.h"
#include "content/ui_kit.h"
#include "effects/circleRotation.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "rules/downCol.h"
#include "screens/SceneStarter.h"
#include "spawn/bombSpawner.h"
#include "spawn/fruitSpawner.h"
#include "state/names.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace content {

namespace {

// The fruit launcher, with the bomb launcher under it so that both start together.
mv::GameObject* buildLaunchers(mv::World& w) {
    mv::GameObject* launcher = buildFruitLauncher(w);
    mv::GameObject* bombLauncher = child(*launcher, "bombSpawner");
    auto* bombs = bombLauncher->addComponent<bombSpawner>();
    bombs->fruitSpawnr = launcher;
    bombs->spawnClip = w.clip(mv::clips::kBombThrow);
    launcher->setActive(false);
    return launcher;
}

// "Ready" over the empty board while the scene opens; it is gone by the time the launcher starts
// (six seconds after the load), when "Go!" takes over.
void buildReadyFlash(PlayUi& ui) {
    mv::GameObject* ready = child(*ui.hud, "readyFlash");
    text(*ready, {.name = "readyText",
                  .pos = {0.0f, 40.0f},
                  .value = "Ready",
                  .size = 150.0f,
                  .color = colors::kCream});
    constexpr float kLength = 5.8f, kFrom = 1.4f; // seconds after the load
    auto* anim = ready->addComponent<mv::Animator>();
    anim->whileEnabled =
        mv::Tween{kLength, false, [](mv::GameObject& o, float t) {
                      float at = t * kLength;
                      float a = 0.0f;
                      if (at >= kFrom)
                          a = std::min({1.0f, (at - kFrom) / 0.4f, (kLength - at) / 0.5f});
                      // A slow breath while it waits.
                      float s = 1.0f + 0.04f * std::sin(at * 3.0f);
                      o.transform().setLocalScale(glm::vec3(s));
                      for (mv::GameObject* c : o.transform().children())
                          if (auto* e = c->getComponent<mv::UiElement>())
                              e->color.a = std::max(0.0f, a);
                  }};
    for (mv::GameObject* c : ready->transform().children())
        if (auto* e = c->getComponent<mv::UiElement>()) e->color.a = 0.0f;
}

// "Go!" when the blade comes alive, as the first fruit rises.
mv::GameObject* buildStartFlash(PlayUi& ui) {
    // On the HUD, beneath the pause screen.
    mv::GameObject* flash = child(*ui.hud, "startFlash");
    text(*flash, {.name = "goText",
                  .pos = {0.0f, 40.0f},
                  .value = "Go!",
                  .size = 170.0f,
                  .color = colors::kGold});
    auto* anim = flash->addComponent<mv::Animator>();
    anim->whileEnabled = mv::Tween{1.2f, false, [](mv::GameObject& o, float t) {
                                       float s = 0.8f + 0.5f * t;
                                       o.transform().setLocalScale(glm::vec3(s));
                                       for (mv::GameObject* c : o.transform().children())
                                           if (auto* e = c->getComponent<mv::UiElement>())
                                               e->color.a = t < 0.5f ? 1.0f : 2.0f - 2.0f * t;
                                   }};
    anim->setEnabled(false);
    // Invisible until its animation runs.
    for (mv::GameObject* c : flash->transform().children())
        if (auto* e = c->getComponent<mv::UiElement>()) e->color.a = 0.0f;
    return flash;
}

// Three life markers at the top right, over the dim crosses they leave behind.
std::array<mv::GameObject*, 3> buildLives(PlayUi& ui) {
    std::array<mv::GameObject*, 3> markers{};
    for (int i = 0; i < 3; ++i) {
        glm::vec2 at{-200.0f - 78.0f * static_cast<float>(2 - i), -72.0f};
        image(*ui.hud, {.name = "lostLife",
                        .pos = at,
                        .anchorAt = anchor::kTopRight,
                        .size = {62.0f, 62.0f},
                        .shape = mv::UiShape::LifeIcon,
                        .color = {0.92f, 0.2f, 0.14f, 0.9f}});
        mv::UiImage* life = image(*ui.hud, {.name = "health" + std::to_string(i + 1),
                                            .pos = at,
                                            .anchorAt = anchor::kTopRight,
                                            .size = {62.0f, 62.0f},
                                            .shape = mv::UiShape::LifeIcon,
                                            .color = colors::kCream});
        auto* loss = life->gameObject().addComponent<mv::Animator>();
        loss->whileEnabled =
            mv::Tween{1.2f, false, [](mv::GameObject& o, float t) {
                          o.transform().setLocalScale(glm::vec3(1.0f + 0.8f * t));
                          if (auto* e = o.getComponent<mv::UiElement>())
                              e->color = glm::vec4(1.0f, 0.25f + 0.7f * (1.0f - t), 0.2f, 1.0f - t);
                      }};
        loss->setEnabled(false);
        markers[static_cast<size_t>(i)] = &life->gameObject();
    }
    return markers;
}

mv::GameObject* buildGameOverIcon(PlayUi& ui) {
    // On the HUD, so that the results screen comes up over it.
    mv::GameObject* icon = child(*ui.hud, "gameOverIcon");
    image(*icon, {.name = "bigCross",
                  .pos = {0.0f, 80.0f},
                  .size = {220.0f, 220.0f},
                  .shape = mv::UiShape::LifeIcon,
                  .color = {0.95f, 0.2f, 0.12f, 1.0f}});
    text(*icon, {.name = "overText",
                 .pos = {0.0f, -90.0f},
                 .value = "Game Over",
                 .size = 110.0f,
                 .color = {1.0f, 0.35f, 0.25f, 1.0f}});
    icon->addComponent<mv::Animator>()->whileEnabled = popInTween(0.35f);
    icon->setActive(false);
    return icon;
}

void buildClassic(mv::World& w) {
    PlayUi ui = buildPlayStage(w);
    mv::GameObject* launcher = buildLaunchers(w);
    auto lives = buildLives(ui);

    // The miss volume: below the launch line, wide and deep enough for every arc.
    mv::GameObject* miss = object(w, "DownCol", {0.0f, -9.0f, 20.0f});
    auto* box = miss->addComponent<mv::BoxCollider>();
    box->size = {60.0f, 2.0f, 60.0f};
    box->isTrigger = true;
    auto* misses = miss->addComponent<downCol>();
    misses->health1 = lives[0];
    misses->health2 = lives[1];
    misses->health3 = lives[2];
    misses->gameOverIcon = buildGameOverIcon(ui);
    misses->looseClip = w.clip(mv::clips::kLoose);
    misses->OverClip = w.clip(mv::clips::kGameOver);
    misses->doubleCanvas = ui.doubleCanvas;
    misses->overCanvas = ui.overCanvas;
    misses->ImageOfBest = ui.imageOfBest;

    mv::GameObject* controller = object(w, "Controller");
    auto* c = controller->addComponent<Controller>();
    c->pauseCanvas = ui.pauseCanvas;
    c->scrDisplay = ui.scoreDisplay;
    c->DownCol = miss;
    buildReadyFlash(ui);
    c->fadeIn = buildStartFlash(ui);
    c->Cutter = ui.cutter;
    c->comboClip = w.clip(mv::clips::kCombo);
    c->perfectClip = w.clip(mv::clips::kComboBig);
    c->OverClip = w.clip(mv::clips::kGameOver);
    c->doubleScoreClip = w.clip(mv::clips::kDoubleScore);
    c->doubleCanvas = ui.doubleCanvas;
    c->blankImage = ui.blankImage;
    c->starrs = buildStarrs(w);
    c->overLable = ui.overLable;
    c->overCanvas = ui.overCanvas;
    c->ImageOfBest = ui.imageOfBest;
    controller->setActive(false);

    auto* starter = object(w, "SceneStarter")->addComponent<SceneStarter>();
    starter->fruitSpawn = launcher;
    starter->controllr = controller;
    starter->fadeIn = ui.fadeIn;
}

} // namespace

// A ring of gold stars around the score when a double-score total is paid out.
mv::GameObject* buildStarrs(mv::World& w) {
    // By the score, wherever the window's shape puts it: as far from the top-left corner, in
    // canvas units, as (-6, 3.6) is in a 16:9 window.
    glm::vec3 at{-6.0f, 3.6f, 2.0f};
    if (mv::Camera* cam = w.mainCamera()) {
        float u = mv::canvasUnitPx(w.screenWidth(), w.screenHeight());
        glm::vec2 px{231.0f * u, static_cast<float>(w.screenHeight()) - 112.0f * u};
        at = cam->screenToWorld({px.x, px.y, at.z - cam->transform().position().z});
    }
    mv::GameObject* stars = object(w, "starrs", at);
    // The ring turns while it opens.
    stars->tag = tags::kBorder;
    stars->addComponent<circleRotation>();
    for (int i = 0; i < 8; ++i) {
        mv::GameObject* s = child(*stars, "star");
        s->addComponent<mv::SpriteRenderer>()->shape = mv::SpriteShape::Star;
        s->getComponent<mv::SpriteRenderer>()->color = colors::kGold;
        float angle = 6.2831853f * static_cast<float>(i) / 8.0f;
        s->addComponent<mv::Animator>()->whileEnabled = mv::Tween{
            1.0f, false, [angle](mv::GameObject& o, float t) {
                float r = 0.3f + 1.6f * (1.0f - (1.0f - t) * (1.0f - t));
                o.transform().setLocalPosition({std::cos(angle) * r, std::sin(angle) * r, 0.0f});
                o.transform().setLocalScale(glm::vec3(0.6f * (1.0f - t) + 0.1f));
                if (auto* sp = o.getComponent<mv::SpriteRenderer>()) sp->color.w = 1.0f - t;
                // Ready for the next payout once the burst is over.
                if (t >= 1.0f && o.transform().parent()) o.transform().parent()->setActive(false);
            }};
    }
    stars->setActive(false);
    return stars;
}

mv::GameObject* buildFruitLauncher(mv::World& w) {
    mv::GameObject* launcher = object(w, names::kFruitSpawner);
    auto* fruits = launcher->addComponent<fruitSpawner>();
    for (const FruitKindInfo& f : fruitKinds())
        fruits->fruits.push_back(fruitPath(f));
    fruits->spawnClip = w.clip(mv::clips::kThrow);
    return launcher;
}

void addClassicScene(mv::Registry& r) {
    r.addScene(1, buildClassic);
}

} // namespace content
