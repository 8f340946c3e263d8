#include "content/play_ui.h"

#include "art/sound_bank.h"
#include "audio/musicManager.h"
#include "audio/soundManager.h"
#include "content/content.h"
#include "content/ui_kit.h"
#include "engine/audio.h"
#include "engine/camera.h"
#include "screens/UIManager.h"
#include "screens/cutmanager.h"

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

mv::Tween bounceTween(float peak, float duration) {
    return {duration, false, [peak](mv::GameObject& o, float t) {
                float s = 1.0f + (peak - 1.0f) * (1.0f - t) * (1.0f - t);
                o.transform().setLocalScale(glm::vec3(s));
            }};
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
    camera->addComponent<mv::Camera>();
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

PlayUi buildPlayUi(mv::World& w) {
    PlayUi p;
    p.cutter = buildCutter(w);

    // HUD: score at the top left, pause button at the top right.
    p.hud = canvas(w, "HUD", 0);
    image(*p.hud, "scoreFruit", {70.0f, -70.0f}, anchor::kTopLeft, {74.0f, 74.0f},
          mv::UiShape::Circle, {1.0f, 0.55f, 0.12f, 1.0f});
    mv::UiText* score = text(*p.hud, "ScoreText", {200.0f, -70.0f}, anchor::kTopLeft, "0", 76.0f,
                             mv::FontFace::Number, mv::Align::Left, colors::kCream);
    score->size.x = 260.0f;
    p.scoreDisplay = &score->gameObject();
    auto* bounce = p.scoreDisplay->addComponent<mv::Animator>();
    bounce->triggers.emplace("once", bounceTween(1.35f, 0.25f));

    // The double-score display: a banner, then (second child) the running total.
    p.doubleCanvas = child(*p.hud, "doubleCanvas");
    text(*p.doubleCanvas, "doubleBanner", {0.0f, -80.0f}, anchor::kTop, "Double Score!", 58.0f,
         mv::FontFace::Title, mv::Align::Center, colors::kGold);
    mv::UiText* total = text(*p.doubleCanvas, "doubleTotal", {0.0f, -160.0f}, anchor::kTop, "0",
                             80.0f, mv::FontFace::Number, mv::Align::Center, colors::kGold);
    auto* last = total->gameObject().addComponent<mv::Animator>();
    last->triggers.emplace("lastAnim", bounceTween(1.6f, 0.8f));
    p.doubleCanvas->setActive(false);
    p.blankImage = &shade(*p.hud, "blankImage", {1.0f, 0.78f, 0.2f, 0.10f})->gameObject();
    p.blankImage->setActive(false);

    p.overlays = canvas(w, "Overlays", 1);

    // "Game Over" label, shown by the end-of-game chain.
    p.overLable = child(*p.overlays, "overLable");
    text(*p.overLable, "overText", {0.0f, 60.0f}, anchor::kCentre, "Game Over", 150.0f,
         mv::FontFace::Title, mv::Align::Center, {1.0f, 0.35f, 0.25f, 1.0f});
    p.overLable->addComponent<mv::Animator>()->whileEnabled = popInTween(0.35f);
    p.overLable->setActive(false);

    // Pause screen.
    p.pauseCanvas = child(*p.overlays, "pauseCanvas");
    shade(*p.pauseCanvas, "pauseShade", colors::kShade);
    image(*p.pauseCanvas, "pausePanel", {0.0f, 0.0f}, anchor::kCentre, {620.0f, 520.0f},
          mv::UiShape::RoundRect, colors::kPanel);
    text(*p.pauseCanvas, "pauseTitle", {0.0f, 170.0f}, anchor::kCentre, "Paused", 110.0f);

    // Results screen.
    p.overCanvas = child(*p.overlays, "overCanvas");
    // Lighter than the pause shade: the cheers behind it stay bright.
    shade(*p.overCanvas, "overShade", {0.05f, 0.03f, 0.02f, 0.45f});
    image(*p.overCanvas, "overPanel", {0.0f, 10.0f}, anchor::kCentre, {640.0f, 600.0f},
          mv::UiShape::RoundRect, colors::kPanel);
    text(*p.overCanvas, "scoreLabel", {0.0f, 220.0f}, anchor::kCentre, "Score", 60.0f);
    mv::UiText* final = text(*p.overCanvas, "finalScore", {0.0f, 120.0f}, anchor::kCentre, "0",
                             120.0f, mv::FontFace::Number, mv::Align::Center, colors::kWhite);
    text(*p.overCanvas, "bestLabel", {0.0f, 10.0f}, anchor::kCentre, "Best", 48.0f);
    mv::UiText* best = text(*p.overCanvas, "bestScore", {0.0f, -60.0f}, anchor::kCentre, "0", 72.0f,
                            mv::FontFace::Number, mv::Align::Center, colors::kGold);
    p.imageOfBest = &image(*p.overCanvas, "ImageOfBest", {215.0f, 150.0f}, anchor::kCentre,
                           {150.0f, 150.0f}, mv::UiShape::BestBadge, colors::kGold)
                         ->gameObject();
    p.imageOfBest->addComponent<mv::Animator>()->whileEnabled = popInTween(0.4f);
    p.imageOfBest->setActive(false);
    p.overCanvas->addComponent<mv::Animator>()->whileEnabled = popInTween(0.3f);

    // Fade-in overlay on top of everything.
    mv::GameObject* fadeCanvas = canvas(w, "Fade", 3);
    p.fadeIn = &shade(*fadeCanvas, "fadeIn", {0.0f, 0.0f, 0.0f, 1.0f})->gameObject();
    auto* fade = p.fadeIn->addComponent<mv::Animator>();
    fade->whileEnabled = fadeOutTween(1.2f);
    fade->setEnabled(false);

    mv::GameObject* flow = object(w, "UIManager");
    p.ui = flow->addComponent<UIManager>();
    p.ui->ScoreText = score;
    p.ui->finalScore = final;
    p.ui->bestScore = best;
    p.ui->doubleScoreText = total;
    p.ui->dbObject = p.doubleCanvas;
    p.ui->pauseCanvas = p.pauseCanvas;

    mv::Ref<UIManager> ui(p.ui);
    button(*p.hud, "pauseButton", {-72.0f, -72.0f}, anchor::kTopRight, {96.0f, 96.0f},
           mv::UiShape::PauseIcon, "", colors::kPanel, [ui] {
               if (ui) ui->pause();
           });
    button(*p.pauseCanvas, "Resume", {0.0f, 40.0f}, anchor::kCentre, {380.0f, 96.0f},
           mv::UiShape::PlayIcon, "Resume", colors::kButtonAlt, [ui] {
               if (ui) ui->Resume();
           });
    button(*p.pauseCanvas, "Retry", {0.0f, -75.0f}, anchor::kCentre, {380.0f, 96.0f},
           mv::UiShape::RetryIcon, "Retry", colors::kButton, [ui] {
               if (ui) ui->Retry();
           });
    button(*p.pauseCanvas, "Home", {0.0f, -190.0f}, anchor::kCentre, {380.0f, 96.0f},
           mv::UiShape::HomeIcon, "Home", colors::kButton, [ui] {
               if (ui) ui->Home();
           });
    button(*p.overCanvas, "Retry", {-150.0f, -200.0f}, anchor::kCentre, {260.0f, 96.0f},
           mv::UiShape::RetryIcon, "Retry", colors::kButtonAlt, [ui] {
               if (ui) ui->Retry();
           });
    button(*p.overCanvas, "Home", {150.0f, -200.0f}, anchor::kCentre, {260.0f, 96.0f},
           mv::UiShape::HomeIcon, "Home", colors::kButton, [ui] {
               if (ui) ui->Home();
           });
    p.pauseCanvas->addComponent<mv::Animator>()->whileEnabled = popInTween(0.2f);
    p.pauseCanvas->getComponent<mv::Animator>()->unscaled = true;
    p.pauseCanvas->setActive(false);
    p.overCanvas->setActive(false);
    return p;
}

} // namespace content
