#include "content/play_ui.h"

#include "art/sound_bank.h"
#include "audio/musicManager.h"
#include "audio/soundManager.h"
#include "content/content.h"
#include "content/ui_kit.h"
#include "effects/LabelMover.h"
#include "effects/camManager.h"
#include "engine/audio.h"
#include "engine/camera.h"
#include "screens/UIManager.h"
#include "screens/cutmanager.h"
#include "spawn/fruitSpawner.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace content {

namespace {

// Sets the alpha of every UI element and sprite in the object's subtree.
void setAlpha(mv::GameObject& o, float a) {
    if (auto* e = o.getComponent<mv::UiElement>()) e->color.a = a;
    if (auto* s = o.getComponent<mv::SpriteRenderer>()) s->color.a = a;
    for (mv::GameObject* c : o.transform().children())
        setAlpha(*c, a);
}

} // namespace

float bounceScale(float peak, float t) {
    return 1.0f + (peak - 1.0f) * (1.0f - t) * (1.0f - t);
}

mv::Tween bounceTween(float peak, float duration) {
    return {duration, false, [peak](mv::GameObject& o, float t) {
                o.transform().setLocalScale(glm::vec3(bounceScale(peak, t)));
            }};
}

mv::Tween bounceTween(float peak, float duration, glm::vec2 rest, glm::vec2 pin) {
    return {duration, false, [=](mv::GameObject& o, float t) {
                const float s = bounceScale(peak, t);
                o.transform().setLocalScale(glm::vec3(s));
                o.transform().setLocalPosition(glm::vec3(pin + (rest - pin) * s, 0.0f));
            }};
}

// A pill at the bottom of the window, below the play and clear of the HUD and the bonus
// banners at the top: a red light that pulses as a recording light does, and the word in large
// gold letters.
void showReplayTag(mv::World& w) {
    w.build([&] {
        mv::GameObject* c = canvas(w, "replayTag", 9);
        w.dontDestroyOnLoad(c);
        constexpr float kUp = 64.0f; // canvas units from the bottom edge to the pill's centre
        mv::UiImage* pill = image(*c, {.name = "replayTagPanel",
                                       .pos = {0.0f, kUp},
                                       .anchorAt = anchor::kBottom,
                                       .size = {340.0f, 96.0f},
                                       .shape = mv::UiShape::RoundRect,
                                       .color = {0.10f, 0.06f, 0.03f, 0.85f}});
        pill->outline = colors::kGold;
        mv::UiImage* light = image(*c, {.name = "replayTagLight",
                                        .pos = {-118.0f, kUp},
                                        .anchorAt = anchor::kBottom,
                                        .size = {30.0f, 30.0f},
                                        .shape = mv::UiShape::Circle,
                                        .color = {0.95f, 0.20f, 0.15f, 1.0f}});
        light->gameObject().addComponent<mv::Animator>()->whileEnabled =
            mv::Tween{1.2f, true, [](mv::GameObject& o, float t) {
                          if (auto* e = o.getComponent<mv::UiElement>())
                              e->color.a = 0.35f + 0.65f * (0.5f + 0.5f * std::cos(6.2831853f * t));
                      }};
        text(*c, {.name = "replayTagText",
                  .pos = {24.0f, kUp},
                  .anchorAt = anchor::kBottom,
                  .value = "Replay",
                  .size = 62.0f,
                  .color = colors::kGold,
                  .width = 240.0f});
    });
}

mv::Tween fadeOutTween(float duration) {
    return {duration, false, [](mv::GameObject& o, float t) { setAlpha(o, 1.0f - t); }};
}

mv::Tween popInTween(float duration) {
    return {duration, false, [](mv::GameObject& o, float t) {
                float e = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
                o.transform().setLocalScale(glm::vec3(0.85f + 0.15f * e));
            }};
}

void buildStage(mv::World& w) {
    mv::GameObject* camera = object(w, "Main Camera", {0.0f, 0.0f, -10.0f});
    camera->tag = "MainCamera";
    // A window narrower than 16:9 shows at least the width a 16:9 window shows: the whole launch
    // band, and the inward flights that carry a fruit across it; the board extends above and
    // below. 16:9 and wider keep their framing.
    auto* cam = camera->addComponent<mv::Camera>();
    cam->minHalfWidth =
        std::max(kLaunchHalfWidth + kLaunchMargin, cam->orthographicSize * 16.0f / 9.0f);
    object(w, "soundManager")->addComponent<soundManager>();
    mv::GameObject* music = object(w, "Music");
    auto* src = music->addComponent<mv::AudioSource>();
    src->setClip(w.clip(mv::clips::kMusic));
    src->loop = true;
    src->playOnAwake = true;
    // Silent until the music switch is first applied, in the scene's first frame: the loop
    // starts when the scene is built, a frame earlier.
    src->setVolume(0.0f);
    music->addComponent<musicManager>();
}

mv::GameObject* buildCutter(mv::World& w) {
    mv::GameObject* cutter = object(w, "Cutter", {0.0f, 0.0f, -7.0f});
    auto* trail = cutter->addComponent<mv::TrailRenderer>();
    trail->time = 0.2f;
    trail->width = 0.42f;
    auto* swish = cutter->addComponent<mv::AudioSource>();
    auto* follower = cutter->addComponent<cutmanager>();
    follower->bs = swish;
    // The five blade colours; the combo stars are chosen by these names.
    follower->trailMaterials = {
        {"trailMaterial", {1.00f, 0.36f, 0.72f, 1.0f}},   // pink
        {"trailMaterial 1", {0.68f, 0.42f, 1.00f, 1.0f}}, // purple
        {"trailMaterial 2", {0.40f, 1.00f, 0.48f, 1.0f}}, // green
        {"trailMaterial 3", {0.36f, 0.72f, 1.00f, 1.0f}}, // blue
        {"trailMaterial 4", {1.00f, 0.30f, 0.24f, 1.0f}}, // red
    };
    trail->setMaterial(follower->trailMaterials.front());
    for (const char* name : mv::clips::kSwish)
        follower->swordClips.push_back(w.clip(name));
    return cutter;
}

namespace {

// Every screen's buttons call the UIManager, which is made after the screens it points at: each
// screen builder hands back the step that adds its buttons once the UIManager exists.
using AddButtons = std::function<void(mv::Ref<UIManager>)>;

// Score at the top left, the double-score display under the top edge, pause button at the top
// right.
AddButtons buildHud(mv::World& w, PlayUi& p) {
    p.hud = canvas(w, "HUD", 0);
    // The score badge: a fruit with its leaf and shine inside a dark disc with a gold rim.
    mv::UiImage* rim = image(*p.hud, {.name = "scoreFruit",
                                      .pos = {70.0f, -70.0f},
                                      .anchorAt = anchor::kTopLeft,
                                      .size = {92.0f, 92.0f},
                                      .shape = mv::UiShape::Circle,
                                      .color = colors::kPanel});
    rim->outline = colors::kGold;
    mv::GameObject& badge = rim->gameObject();
    image(badge, {.name = "scoreFruitSkin",
                  .anchorAt = anchor::kTopLeft,
                  .size = {60.0f, 60.0f},
                  .shape = mv::UiShape::Circle,
                  .color = {1.0f, 0.55f, 0.12f, 1.0f}});
    mv::UiImage* leaf = image(badge, {.name = "scoreFruitLeaf",
                                      .pos = {9.0f, 31.0f},
                                      .anchorAt = anchor::kTopLeft,
                                      .size = {24.0f, 11.0f},
                                      .shape = mv::UiShape::RoundRect,
                                      .color = {0.36f, 0.72f, 0.22f, 1.0f}});
    leaf->transform().setLocalRotation(glm::angleAxis(0.5f, glm::vec3(0.0f, 0.0f, 1.0f)));
    image(badge, {.name = "scoreFruitShine",
                  .pos = {-12.0f, 12.0f},
                  .anchorAt = anchor::kTopLeft,
                  .size = {16.0f, 16.0f},
                  .shape = mv::UiShape::Circle,
                  .color = {1.0f, 0.95f, 0.85f, 0.6f}});
    // The number's bounce swells it from the left end of its box, beside the badge, so that the
    // digits grow away from the badge and never over it.
    constexpr glm::vec2 kScoreAt{260.0f, -70.0f};
    constexpr float kScoreWidth = 260.0f;
    mv::UiText* score = text(*p.hud, {.name = "ScoreText",
                                      .pos = kScoreAt,
                                      .anchorAt = anchor::kTopLeft,
                                      .value = "0",
                                      .size = 76.0f,
                                      .font = mv::FontFace::Number,
                                      .align = mv::Align::Left,
                                      .width = kScoreWidth});
    p.scoreDisplay = &score->gameObject();
    auto* bounce = p.scoreDisplay->addComponent<mv::Animator>();
    bounce->triggers.emplace("once", bounceTween(1.35f, 0.25f, kScoreAt,
                                                 kScoreAt - glm::vec2(kScoreWidth / 2.0f, 0.0f)));

    // The double-score display: a banner, then (second child) the running total. The banner
    // slides in from the top edge and rises away again (its mover places it). Both keep to the
    // window's top edge: the display stands one canvas half-height down, its children anchored
    // at the top, so the mover's heights measure from the top of any window.
    p.doubleCanvas = child(*p.hud, "doubleCanvas", {0.0f, -LabelMover::kStartHeight, 0.0f});
    text(*p.doubleCanvas, {.name = "doubleBanner",
                           .pos = {0.0f, LabelMover::kStartHeight},
                           .anchorAt = anchor::kTop,
                           .value = "Double Score!",
                           .size = 58.0f,
                           .color = colors::kGold});
    mv::UiText* total = text(*p.doubleCanvas, {.name = "doubleTotal",
                                               .pos = {0.0f, LabelMover::kStartHeight - 175.0f},
                                               .anchorAt = anchor::kTop,
                                               .value = "0",
                                               .size = 80.0f,
                                               .font = mv::FontFace::Number,
                                               .color = colors::kGold});
    auto* last = total->gameObject().addComponent<mv::Animator>();
    last->triggers.emplace("lastAnim", bounceTween(1.6f, 0.8f));
    p.doubleCanvas->addComponent<LabelMover>();
    p.doubleCanvas->setActive(false);
    p.blankImage = &shade(*p.hud, "blankImage", {1.0f, 0.78f, 0.2f, 0.10f})->gameObject();
    p.blankImage->setActive(false);
    p.scoreText = score;
    p.doubleScoreText = total;

    return [hud = p.hud](mv::Ref<UIManager> ui) {
        button(*hud, {.name = "pauseButton",
                      .pos = {-72.0f, -72.0f},
                      .anchorAt = anchor::kTopRight,
                      .size = {96.0f, 96.0f},
                      .icon = mv::UiShape::PauseIcon,
                      .color = colors::kPanel,
                      .onClick = [ui] {
                          if (ui) ui->pause();
                      }});
    };
}

AddButtons buildPauseScreen(PlayUi& p) {
    p.pauseCanvas = child(*p.overlays, "pauseCanvas");
    shade(*p.pauseCanvas, "pauseShade", colors::kShade);
    image(*p.pauseCanvas, {.name = "pausePanel",
                           .size = {620.0f, 520.0f},
                           .shape = mv::UiShape::RoundRect,
                           .color = colors::kPanel});
    text(*p.pauseCanvas,
         {.name = "pauseTitle", .pos = {0.0f, 170.0f}, .value = "Paused", .size = 110.0f});

    return [pause = p.pauseCanvas](mv::Ref<UIManager> ui) {
        button(*pause, {.name = "Resume",
                        .pos = {0.0f, 40.0f},
                        .icon = mv::UiShape::PlayIcon,
                        .label = "Resume",
                        .color = colors::kButtonAlt,
                        .onClick = [ui] {
                            if (ui) ui->Resume();
                        }});
        button(*pause, {.name = "Retry",
                        .pos = {0.0f, -75.0f},
                        .icon = mv::UiShape::RetryIcon,
                        .label = "Retry",
                        .onClick = [ui] {
                            if (ui) ui->Retry();
                        }});
        button(*pause, {.name = "Home",
                        .pos = {0.0f, -190.0f},
                        .icon = mv::UiShape::HomeIcon,
                        .label = "Home",
                        .onClick = [ui] {
                            if (ui) ui->Home();
                        }});
    };
}

// Where the ending's title stands: above the results panel (its top at 195), clear of the ad
// banner's strip (the top 75 canvas units of a 16:9 window).
constexpr glm::vec2 kOverTitleAt{0.0f, 258.0f};
constexpr float kOverTitleSize = 84.0f;
constexpr glm::vec4 kOverTitleColor{1.0f, 0.35f, 0.25f, 1.0f};

AddButtons buildResultsScreen(PlayUi& p) {
    p.overCanvas = child(*p.overlays, "overCanvas");
    // Lighter than the pause shade: the cheers behind it stay bright.
    shade(*p.overCanvas, "overShade", {0.05f, 0.03f, 0.02f, 0.45f});
    // The ending's title again, exactly over the label shown before the results, so that every
    // ending has it above the panel.
    p.overTitleText = text(*p.overCanvas, {.name = "overTitle",
                                           .pos = kOverTitleAt,
                                           .value = "Game Over",
                                           .size = kOverTitleSize,
                                           .color = kOverTitleColor});
    image(*p.overCanvas, {.name = "overPanel",
                          .pos = {0.0f, -100.0f},
                          .size = {700.0f, 590.0f},
                          .shape = mv::UiShape::RoundRect,
                          .color = colors::kPanel});
    text(*p.overCanvas,
         {.name = "scoreLabel", .pos = {0.0f, 140.0f}, .value = "Score", .size = 56.0f});
    p.finalScoreText = text(*p.overCanvas, {.name = "finalScore",
                                            .pos = {0.0f, 55.0f},
                                            .value = "0",
                                            .size = 110.0f,
                                            .font = mv::FontFace::Number,
                                            .color = colors::kWhite});
    text(*p.overCanvas,
         {.name = "bestLabel", .pos = {0.0f, -40.0f}, .value = "Best", .size = 46.0f});
    p.bestScoreText = text(*p.overCanvas, {.name = "bestScore",
                                           .pos = {0.0f, -108.0f},
                                           .value = "0",
                                           .size = 68.0f,
                                           .font = mv::FontFace::Number,
                                           .color = colors::kGold});
    p.imageOfBest = &image(*p.overCanvas, {.name = "ImageOfBest",
                                           .pos = {240.0f, 80.0f},
                                           .size = {140.0f, 140.0f},
                                           .shape = mv::UiShape::BestBadge,
                                           .color = colors::kGold})
                         ->gameObject();
    p.imageOfBest->addComponent<mv::Animator>()->whileEnabled = popInTween(0.4f);
    p.imageOfBest->setActive(false);
    p.overCanvas->addComponent<mv::Animator>()->whileEnabled = popInTween(0.3f);

    return [over = p.overCanvas](mv::Ref<UIManager> ui) {
        button(*over, {.name = "Retry",
                       .pos = {-160.0f, -285.0f},
                       .size = {280.0f, 96.0f},
                       .icon = mv::UiShape::RetryIcon,
                       .label = "Retry",
                       .color = colors::kButtonAlt,
                       .onClick = [ui] {
                           if (ui) ui->Retry();
                       }});
        button(*over, {.name = "Home",
                       .pos = {160.0f, -285.0f},
                       .size = {280.0f, 96.0f},
                       .icon = mv::UiShape::HomeIcon,
                       .label = "Home",
                       .onClick = [ui] {
                           if (ui) ui->Home();
                       }});
    };
}

} // namespace

PlayUi buildPlayUi(mv::World& w) {
    PlayUi p;
    p.cutter = buildCutter(w);
    AddButtons hudButtons = buildHud(w, p);

    p.overlays = canvas(w, "Overlays", 1);
    // "Game Over" label, shown by the end-of-game chain.
    p.overLable = child(*p.overlays, "overLable");
    text(*p.overLable, {.name = "overText",
                        .pos = kOverTitleAt,
                        .value = "Game Over",
                        .size = kOverTitleSize,
                        .color = kOverTitleColor});
    p.overLable->addComponent<mv::Animator>()->whileEnabled = popInTween(0.35f);
    p.overLable->setActive(false);

    AddButtons pauseButtons = buildPauseScreen(p);
    AddButtons resultsButtons = buildResultsScreen(p);

    // Fade-in overlay on top of everything.
    mv::GameObject* fadeCanvas = canvas(w, "Fade", 3);
    p.fadeIn = &shade(*fadeCanvas, "fadeIn", {0.0f, 0.0f, 0.0f, 1.0f})->gameObject();
    auto* fade = p.fadeIn->addComponent<mv::Animator>();
    fade->whileEnabled = fadeOutTween(1.2f);
    fade->setEnabled(false);

    mv::GameObject* flow = object(w, "UIManager");
    p.ui = flow->addComponent<UIManager>();
    p.ui->ScoreText = p.scoreText;
    p.ui->finalScore = p.finalScoreText;
    p.ui->bestScore = p.bestScoreText;
    p.ui->doubleScoreText = p.doubleScoreText;
    p.ui->dbObject = p.doubleCanvas;
    p.ui->pauseCanvas = p.pauseCanvas;
    p.ui->overCanvas = p.overCanvas;

    mv::Ref<UIManager> ui(p.ui);
    hudButtons(ui);
    pauseButtons(ui);
    resultsButtons(ui);
    // The pause screen pops in on real time: the game clock is stopped under it.
    p.pauseCanvas->addComponent<mv::Animator>()->whileEnabled = popInTween(0.2f);
    p.pauseCanvas->getComponent<mv::Animator>()->unscaled = true;
    p.pauseCanvas->setActive(false);
    p.overCanvas->setActive(false);
    return p;
}

PlayUi buildPlayStage(mv::World& w) {
    buildStage(w);
    mv::GameObject* camera = w.find("Main Camera");
    auto* shake = object(w, "camManager")->addComponent<camManager>();
    shake->camTransform = camera;
    return buildPlayUi(w);
}

} // namespace content
