// Scenes 2 and 3: the timed modes, Arcade (60 s) and Relax (120 s). They share one scene; the
// components read the mode from the scene index. Over the shared play screens the scene adds
// the countdown under the score, the freeze and frenzy banners (each slides in beside the
// banners already up, as the double-score one does), the frost overlay with its snow, the two
// frenzy launchers and the opening "60 Seconds" / "120 Seconds" title.

#include "art/sound_bank.h"
#include "blade/timeController.h"
#include "content/content.h"
#include "content/fruit_kinds.h"
#include "content/play_ui.h"
#include "content/ui_kit.h"
#include "effects/FreezeEffect.h"
#include "effects/LabelMover.h"
#include "effects/animManager.h"
#include "engine/audio.h"
#include "engine/pool.h"
#include "rules/timeCounter.h"
#include "screens/SceneStarter.h"
#include "spawn/freezyByFrenzy.h"
#include "spawn/frenzyFruitSpawner.h"
#include "spawn/fruitSpawner.h"
#include "state/names.h"

#include <cmath>
#include <string>
#include <vector>

namespace content {

namespace {

const glm::vec4 kIce{0.55f, 0.88f, 1.0f, 1.0f};
const glm::vec4 kFrenzyRed{1.0f, 0.36f, 0.26f, 1.0f};

// The countdown display under the score, clear of the banners; it pulses red on "timeAnim".
// Until play starts it shows the whole game's time. The pulse swells it from the left end of
// its box, so that the digits never reach the window's edge.
constexpr glm::vec2 kCountdownAt{205.0f, -165.0f};
constexpr float kCountdownWidth = 330.0f;
constexpr glm::vec2 kCountdownPin = kCountdownAt - glm::vec2(kCountdownWidth / 2.0f, 0.0f);

mv::UiText* buildCountdownText(PlayUi& ui, std::string wholeGame) {
    mv::UiText* t = text(*ui.hud, {.name = "timeText",
                                   .pos = kCountdownAt,
                                   .anchorAt = anchor::kTopLeft,
                                   .value = std::move(wholeGame),
                                   .size = 70.0f,
                                   .font = mv::FontFace::Number,
                                   .align = mv::Align::Left,
                                   .width = kCountdownWidth});
    auto* pulse = t->gameObject().addComponent<mv::Animator>();
    pulse->triggers.emplace(
        "timeAnim", mv::Tween{0.5f, false, [](mv::GameObject& o, float u) {
                                  float s = 1.0f + 0.25f * (1.0f - u);
                                  o.transform().setLocalScale(glm::vec3(s));
                                  o.transform().setLocalPosition(glm::vec3(
                                      kCountdownPin + (kCountdownAt - kCountdownPin) * s, 0.0f));
                                  if (auto* e = o.getComponent<mv::UiText>())
                                      e->color = {1.0f, 0.35f + 0.6f * u, 0.25f + 0.55f * u, 1.0f};
                              }});
    return t;
}

// A bonus banner: its label (first child) slides in from the top edge beside the banners in
// `labels`, rests, and rises away.
mv::GameObject* banner(PlayUi& ui, const char* name, const char* caption, glm::vec4 color,
                       const BannerList& labels) {
    // Kept to the window's top edge, as the double-score banner is.
    mv::GameObject* b = child(*ui.hud, name, {0.0f, -LabelMover::kStartHeight, 0.0f});
    text(*b, {.name = mv::takeString(name, "Text"), // room the last game's objects gave back
              .pos = {0.0f, LabelMover::kStartHeight},
              .anchorAt = anchor::kTop,
              .value = caption,
              .size = 58.0f,
              .color = color});
    b->addComponent<LabelMover>()->labels = &labels;
    b->setActive(false);
    return b;
}

// The opening title: grows in, then shows "Get Ready!" (its child) under it before play.
void buildTitle(mv::World& w) {
    const bool relax = w.activeScene() == 3;
    mv::GameObject* title =
        object(w, relax ? names::kHundredTwentySeconds : names::kSixtySeconds, {0.0f, 1.0f, 6.0f});
    auto* s = title->addComponent<mv::SpriteRenderer>();
    s->shape = mv::SpriteShape::Text;
    s->text = relax ? "120 Seconds" : "60 Seconds";
    s->color = colors::kGold;
    setScale(*title, 0.0f);
    title->addComponent<animManager>();
    mv::GameObject* ready = child(*title, "getReady");
    auto* r = ready->addComponent<mv::SpriteRenderer>();
    r->shape = mv::SpriteShape::Text;
    r->text = "Get Ready!";
    r->color = colors::kCream;
    ready->setActive(false);
}

// Snow over the whole view: flakes falling at their own speeds, round and round.
mv::GameObject* buildSnow(mv::World& w) {
    mv::GameObject* snow = object(w, "snowEffect", {0.0f, 0.0f, 1.0f});
    mv::Random& rnd = w.random();
    for (int i = 0; i < 48; ++i) {
        mv::GameObject* flake = child(*snow, "flake");
        auto* s = flake->addComponent<mv::SpriteRenderer>();
        s->shape = mv::SpriteShape::Disc;
        s->color = {0.92f, 0.97f, 1.0f, 0.85f};
        float x = rnd.rangeFloat(-9.5f, 9.5f), phase = rnd.rangeFloat(0.0f, 1.0f);
        float size = rnd.rangeFloat(0.08f, 0.22f), sway = rnd.rangeFloat(0.2f, 0.6f);
        float period = rnd.rangeFloat(2.5f, 4.5f);
        flake->addComponent<mv::Animator>()->whileEnabled = mv::Tween{
            period, true, [=](mv::GameObject& o, float t) {
                float u = std::fmod(t + phase, 1.0f);
                o.transform().setLocalPosition(
                    {x + sway * std::sin(6.2831853f * (u * 2.0f + phase)), 5.6f - 11.2f * u, 0.0f});
                o.transform().setLocalScale(glm::vec3(size));
            }};
    }
    snow->setActive(false);
    return snow;
}

// The frost overlay: a text and an icy border, both invisible until the freeze fades them in.
void buildFrost(mv::World& w, FreezeEffect& effect) {
    mv::GameObject* frost = object(w, "frost", {0.0f, 0.0f, 1.5f});
    mv::GameObject* words = child(*frost, "frostText", {0.0f, 1.2f, 0.0f});
    auto* t = words->addComponent<mv::SpriteRenderer>();
    t->shape = mv::SpriteShape::Text;
    t->text = "Frozen!";
    t->color = {0.75f, 0.93f, 1.0f, 0.0f};
    setScale(*words, 2.2f);
    mv::GameObject* border = child(*frost, "frostBorder");
    auto* b = border->addComponent<mv::SpriteRenderer>();
    b->shape = mv::SpriteShape::Ring;
    b->color = {0.62f, 0.88f, 1.0f, 0.0f};
    setScale(*border, 21.0f);
    effect.freezeScreenSprites = {t, b};
    effect.snowEffectObject = buildSnow(w);
}

// The two launchers of the frenzy stream, in the lower corners (their local position is where
// their fruit appear), switched on and off with the frenzy banner.
void buildFrenzyLaunchers(mv::World& w, mv::GameObject& frenzyBanner) {
    for (const char* name : {"PS1", "PS2"}) {
        float side = name[2] == '1' ? 1.0f : -1.0f; // PS1 throws to the left from the right
        mv::GameObject* ps = child(frenzyBanner, name, {9.5f * side, -6.0f, 20.0f});
        auto* spawner = ps->addComponent<frenzyFruitSpawner>();
        for (const FruitKindInfo& f : fruitKinds())
            spawner->fruits.push_back(frenzyFruitPath(f));
        spawner->spawnClip = w.clip(mv::clips::kThrow);
    }
}

void buildTimed(mv::World& w) {
    PlayUi ui = buildPlayStage(w);
    mv::GameObject* launcher = buildFruitLauncher(w);
    launcher->setActive(false);

    mv::GameObject* controller = object(w, "timeController");
    auto* c = controller->addComponent<timeController>();
    ui.doubleCanvas->getComponent<LabelMover>()->labels = &c->labels;
    mv::GameObject* freezy = banner(ui, "freezyCanvas", "Freeze!", kIce, c->labels);
    mv::GameObject* frenzy = banner(ui, "frenzyCanvas", "Frenzy!", kFrenzyRed, c->labels);
    buildFrenzyLaunchers(w, *frenzy);
    frenzy->addComponent<freezyByFrenzy>();
    auto* frostEffect = freezy->addComponent<FreezeEffect>();
    buildFrost(w, *frostEffect);

    // "Time's Up!" rather than "Game Over".
    for (mv::GameObject* c : ui.overLable->transform().children())
        if (auto* t = c->getComponent<mv::UiText>()) t->text = "Time's Up!";
    ui.overTitleText->text = "Time's Up!";

    mv::GameObject* countdown = object(w, "timeCounter");
    auto* tick = countdown->addComponent<mv::AudioSource>();
    tick->setClip(w.clip(mv::clips::kTick));
    tick->loop = true;
    auto* clock = countdown->addComponent<timeCounter>();
    mv::UiText* display = buildCountdownText(ui, w.activeScene() == 3 ? "02 : 00" : "01 : 00");
    clock->text = display;
    clock->timeText = &display->gameObject();
    clock->overClip = w.clip(mv::clips::kTimeUp);
    clock->frenzyCan = frenzy;
    clock->freezyCan = freezy;
    clock->doubleCan = ui.doubleCanvas;
    clock->overCanvas = ui.overCanvas;
    clock->overLable = ui.overLable;
    clock->ImageOfBest = ui.imageOfBest;
    countdown->setActive(false);
    // The timed launcher throws while this object exists: for the whole game.
    launcher->getComponent<fruitSpawner>()->frenzyy = countdown;

    c->pauseCanvas = ui.pauseCanvas;
    c->scrDisplay = ui.scoreDisplay;
    c->Cutter = ui.cutter;
    c->fruitSpawnr = launcher;
    c->comboClip = w.clip(mv::clips::kCombo);
    c->perfectClip = w.clip(mv::clips::kComboBig);
    c->freezeIn = w.clip(mv::clips::kFreezeIn);
    c->freezeOut = w.clip(mv::clips::kFreezeOut);
    c->doubleScoreClip = w.clip(mv::clips::kDoubleScore);
    c->bombHitClip = w.clip(mv::clips::kBombHit);
    c->frenzyClip = w.clip(mv::clips::kFrenzy);
    c->freezyCanvas = freezy;
    c->frenzyCanvas = frenzy;
    c->doubleCanvas = ui.doubleCanvas;
    c->blankImage = ui.blankImage;
    c->starrs = buildStarrs(w);
    controller->setActive(false);

    buildTitle(w);

    auto* starter = object(w, "SceneStarter")->addComponent<SceneStarter>();
    starter->fruitSpawn = launcher;
    starter->controllr = controller;
    starter->timeControl = countdown;
    starter->fadeIn = ui.fadeIn;
}

} // namespace

void addTimedScenes(mv::Registry& r) {
    r.addScene(2, buildTimed);
    r.addScene(3, buildTimed);
}

} // namespace content
