// Scene 0, the menu: the start screen with the start fruit, the selection screen with one fruit
// per mode, the settings panel, the hand hint and the fades. The player moves through it by
// cutting fruit, as in play. The advertising controller lives here and survives every load.

#include "ads/AdsCotroller.h"
#include "content/content.h"
#include "content/play_ui.h"
#include "content/services_screens.h"
#include "content/ui_kit.h"
#include "engine/physics.h"
#include "engine/world.h"
#include "screens/basicUI.h"
#include "screens/cutmanager.h"
#include "state/names.h"

#include <algorithm>
#include <cmath>

namespace content {

namespace {

// The menu's fruit lie in front of the board, the hover zones just behind them.
constexpr float kFruitDepth = 10.0f;
constexpr float kZoneDepth = 20.0f;
constexpr float kWorldToCanvas = 1.0f / mv::kCanvasUnit; // canvas units per world unit

// A fruit of the menu: a collider the blade's ray can hit, the mesh turning slowly on a child
// so that the body keeps its place and rotation.
mv::GameObject* menuFruit(mv::GameObject& parent, std::string name, std::string tag,
                          mv::FruitKind kind, glm::vec2 at, float size, float spinPhase) {
    mv::GameObject* fruit = child(parent, std::move(name), {at.x, at.y, kFruitDepth});
    fruit->tag = std::move(tag);
    setScale(*fruit, size);
    auto* body = fruit->addComponent<mv::RigidBody>();
    body->setKinematicAtStart(true);
    fruit->addComponent<mv::SphereCollider>()->radius = 0.5f;
    mv::GameObject* look = child(*fruit, "look");
    look->addComponent<mv::MeshRenderer>()->mesh = {mv::MeshShape::Fruit, kind};
    look->addComponent<mv::Animator>()->whileEnabled =
        mv::Tween{6.0f, true, [spinPhase](mv::GameObject& o, float t) {
                      float a = 6.2831853f * t + spinPhase;
                      o.transform().setLocalRotation(
                          glm::angleAxis(a, glm::normalize(glm::vec3(0.3f, 1.0f, 0.15f))));
                      o.transform().setLocalPosition({0.0f, 0.04f * std::sin(a * 2.0f), 0.0f});
                  }};
    return fruit;
}

// The title and the start fruit, with the words that say what to do.
mv::GameObject* buildStartScreen(mv::World& w) {
    mv::GameObject* screen = object(w, "startCanvas");
    mv::GameObject* ui = canvas(w, "startTexts", 0);
    ui->transform().setParent(screen);
    // Kept narrower than the gap between the settings panel's button columns.
    text(*ui, {.name = "title",
               .pos = {0.0f, 215.0f},
               .value = "Mervola",
               .size = 150.0f,
               .color = colors::kGold,
               .width = 540.0f});
    text(*ui, {.name = "tagline",
               .pos = {0.0f, 120.0f},
               .value = "Cut the fruit. Dodge the bombs.",
               .size = 48.0f});
    text(*ui, {.name = "startHint",
               .pos = {0.0f, -250.0f},
               .value = "Slice the orange to start",
               .size = 46.0f,
               .color = colors::kCream});
    mv::GameObject* ring = child(*screen, "startRing", {0.0f, -0.6f, kFruitDepth + 1.0f});
    auto* glow = ring->addComponent<mv::SpriteRenderer>();
    glow->shape = mv::SpriteShape::Ring;
    glow->color = {1.0f, 0.8f, 0.3f, 0.55f};
    setScale(*ring, 3.6f);
    menuFruit(*screen, "start", "Untagged", mv::FruitKind::Orange, {0.0f, -0.6f}, 2.4f, 0.0f);
    return screen;
}

struct ModeCard {
    const char* fruitName; // the name the menu looks the fruit up by
    const char* tag;       // the tag its cut is known by
    const char* zoneTag;
    mv::FruitKind kind;
    const char* title;
    const char* line1;
    const char* line2;
    float x; // world units
};

constexpr ModeCard kCards[] = {
    {"classicMoving", tags::kClassic, tags::kZoneOne, mv::FruitKind::Orange, "Classic",
     "Three lives", "Miss a fruit, lose one"},
    {"arcadeMoving", tags::kTime, tags::kZoneTwo, mv::FruitKind::Watermelon, "Arcade", "60 seconds",
     "Bonus fruit, bombs cost 10"},
    {"relaxMoving", tags::kRelax, tags::kZoneThree, mv::FruitKind::Apple, "Relax", "120 seconds",
     "No lives to lose"},
};

// The three mode fruit with their hover zones, markers and labels. Returns the screen and
// sets the markers.
mv::GameObject* buildSelectionScreen(mv::World& w, mv::Ref<mv::GameObject> (&markers)[3]) {
    mv::GameObject* screen = object(w, "SelectionCanvas");
    mv::GameObject* ui = canvas(w, "selectionTexts", 0);
    ui->transform().setParent(screen);
    text(*ui, {.name = "chooseTitle",
               .pos = {0.0f, 200.0f},
               .value = "Choose a mode",
               .size = 72.0f,
               .color = colors::kGold,
               .width = 900.0f});
    const float xs[] = {-4.6f, 0.0f, 4.6f};
    for (int i = 0; i < 3; ++i) {
        const ModeCard& c = kCards[i];
        const float x = xs[i];
        mv::GameObject* zone =
            child(*screen, std::string("zone ") + c.zoneTag, {x, -0.2f, kZoneDepth});
        zone->tag = c.zoneTag;
        zone->addComponent<mv::BoxCollider>()->size = {4.2f, 6.4f, 1.0f};

        mv::GameObject* marker =
            child(*screen, std::string("h") + std::to_string(i + 1), {x, 0.4f, kFruitDepth + 2.0f});
        // A soft glow with slowly turning rays behind the fruit.
        mv::GameObject* glow = child(*marker, "glow", {0.0f, 0.0f, 1.0f});
        auto* disc = glow->addComponent<mv::SpriteRenderer>();
        disc->shape = mv::SpriteShape::Disc;
        disc->color = {1.0f, 0.86f, 0.4f, 0.6f};
        setScale(*glow, 3.6f);
        mv::GameObject* rays = child(*marker, "rays");
        auto* burst = rays->addComponent<mv::SpriteRenderer>();
        burst->shape = mv::SpriteShape::Burst;
        burst->color = {1.0f, 0.9f, 0.5f, 0.9f};
        burst->seed = static_cast<uint32_t>(7 + i);
        setScale(*rays, 4.6f);
        rays->addComponent<mv::Animator>()->whileEnabled =
            mv::Tween{4.0f, true, [](mv::GameObject& o, float t) {
                          o.transform().setLocalRotation(
                              glm::angleAxis(6.2831853f * t, glm::vec3(0.0f, 0.0f, 1.0f)));
                      }};
        marker->setActive(false);
        markers[i] = marker;

        menuFruit(*screen, c.fruitName, c.tag, c.kind, {x, 0.4f},
                  c.kind == mv::FruitKind::Watermelon ? 2.4f : 2.0f, 1.7f * static_cast<float>(i));
        const float cx = x * kWorldToCanvas;
        text(*ui, {.name = std::string(c.title) + " title",
                   .pos = {cx, -130.0f},
                   .value = c.title,
                   .size = 70.0f,
                   .color = colors::kCream,
                   .width = 380.0f});
        text(*ui, {.name = std::string(c.title) + " line1",
                   .pos = {cx, -195.0f},
                   .value = c.line1,
                   .size = 36.0f,
                   .color = colors::kGold,
                   .width = 380.0f});
        text(*ui, {.name = std::string(c.title) + " line2",
                   .pos = {cx, -240.0f},
                   .value = c.line2,
                   .size = 28.0f,
                   .color = colors::kDim,
                   .width = 380.0f});
    }
    screen->setActive(false);
    return screen;
}

// A fingertip that strokes to and fro with a word of advice: shown and hidden on timers, and
// for a moment at every touch.
mv::GameObject* buildHand(mv::World& w) {
    mv::GameObject* layer = canvas(w, "handCanvas", 2);
    mv::GameObject* hand = child(*layer, "Hand", {0.0f, -330.0f, 0.0f});
    mv::GameObject* tip = child(*hand, "fingertip");
    image(*tip, {.name = "tipGlow",
                 .size = {70.0f, 70.0f},
                 .shape = mv::UiShape::Circle,
                 .color = {1.0f, 1.0f, 1.0f, 0.35f}});
    image(*tip, {.name = "tip",
                 .size = {36.0f, 36.0f},
                 .shape = mv::UiShape::Circle,
                 .color = colors::kWhite});
    tip->addComponent<mv::Animator>()->whileEnabled =
        mv::Tween{1.4f, true, [](mv::GameObject& o, float t) {
                      float s = std::sin(6.2831853f * t);
                      o.transform().setLocalPosition({260.0f * s, 26.0f * s * s, 0.0f});
                  }};
    text(*hand, {.name = "handText",
                 .pos = {0.0f, -48.0f},
                 .value = "Swipe through a fruit",
                 .size = 30.0f,
                 .color = colors::kCream,
                 .width = 500.0f});
    return hand;
}

// The shade between the two screens: it darkens while the start screen goes and clears once
// the selection screen is up.
mv::GameObject* buildMenuFade(mv::World& w) {
    mv::GameObject* layer = canvas(w, "fadeCanvas", 3);
    mv::GameObject* fade = &shade(*layer, "fadeinOut", {0.0f, 0.0f, 0.0f, 0.0f})->gameObject();
    fade->addComponent<mv::Animator>()->whileEnabled =
        mv::Tween{6.0f, false, [](mv::GameObject& o, float t) {
                      // Dark at 3 s, when the screens change places; clear from 4.5 s.
                      float s = t * 6.0f;
                      float a = s < 2.2f   ? 0.0f
                                : s < 3.0f ? (s - 2.2f) / 0.8f
                                : s < 4.5f ? 1.0f - (s - 3.0f) / 1.5f
                                           : 0.0f;
                      if (auto* e = o.getComponent<mv::UiElement>()) e->color.a = 0.85f * a;
                  }};
    fade->setActive(false);
    return fade;
}

// The settings panel: switches at the top left, the services at the top right, the back button
// at the bottom left.
void buildSettings(mv::World& w, mv::GameObject* selection) {
    mv::GameObject* ui = canvas(w, "basicUI", 1);
    auto* panel = ui->addComponent<basicUI>();
    mv::Ref<basicUI> self(panel);
    panel->screens = {.leaderboards = &mv::showLeaderboardScreen,
                      .achievements = &mv::showAchievementScreen};
    panel->aMusic = {"Music on", colors::kButtonAlt};
    panel->bMusic = {"Music off", {0.45f, 0.40f, 0.36f, 1.0f}};
    panel->aVibrate = {"Vibrate on", colors::kButtonAlt};
    panel->bVibrate = {"Vibrate off", {0.45f, 0.40f, 0.36f, 1.0f}};
    panel->musicButton = button(*ui, {.name = "musicButton",
                                      .pos = {170.0f, -60.0f},
                                      .anchorAt = anchor::kTopLeft,
                                      .size = {300.0f, 76.0f},
                                      .icon = mv::UiShape::PlayIcon,
                                      .label = panel->aMusic.label,
                                      .onClick = [self] {
                                          if (self) self->musicManager();
                                      }});
    panel->VibrateButton = button(*ui, {.name = "VibrateButton",
                                        .pos = {170.0f, -150.0f},
                                        .anchorAt = anchor::kTopLeft,
                                        .size = {300.0f, 76.0f},
                                        .icon = mv::UiShape::Circle,
                                        .label = panel->aVibrate.label,
                                        .onClick = [self] {
                                            if (self) self->vibrateManager();
                                        }});
    button(*ui, {.name = "Leaderboards",
                 .pos = {-185.0f, -60.0f},
                 .anchorAt = anchor::kTopRight,
                 .size = {330.0f, 76.0f},
                 .icon = mv::UiShape::BestBadge,
                 .label = "Leaderboards",
                 .color = colors::kButton,
                 .onClick = [self] {
                     if (self) self->onShowLeaderBoardClick();
                 }});
    button(*ui, {.name = "Achievements",
                 .pos = {-185.0f, -150.0f},
                 .anchorAt = anchor::kTopRight,
                 .size = {330.0f, 76.0f},
                 .icon = mv::UiShape::BestBadge,
                 .label = "Achievements",
                 .color = colors::kButton,
                 .onClick = [self] {
                     if (self) self->onShowAchivmentClick();
                 }});
    mv::UiButton* back = button(*ui, {.name = "backButton",
                                      .pos = {140.0f, 70.0f},
                                      .anchorAt = anchor::kBottom + glm::vec2(-1.0f, 0.0f),
                                      .size = {240.0f, 80.0f},
                                      .icon = mv::UiShape::HomeIcon,
                                      .label = "Back",
                                      .color = colors::kButtonAlt,
                                      .onClick = [] {
                                          if (auto* c = mv::world().findObjectOfType<cutmanager>())
                                              c->backBtn();
                                      }});
    panel->selectionCanvas = selection;
    panel->backButton = &back->gameObject();
    back->gameObject().setActive(false);
}

void buildMenu(mv::World& w) {
    buildStage(w);
    mv::GameObject* music = w.find("Music");
    object(w, "AdsController")->addComponent<AdsCotroller>();
    mv::GameObject* start = buildStartScreen(w);
    mv::Ref<mv::GameObject> markers[3];
    mv::GameObject* selection = buildSelectionScreen(w, markers);
    buildSettings(w, selection);
    mv::GameObject* cutter = buildCutter(w);
    auto* menu = cutter->getComponent<cutmanager>();
    menu->startCanvas = start;
    menu->SelectionCanvas = selection;
    menu->fadeinOut = buildMenuFade(w);
    menu->Hand = buildHand(w);
    menu->h1 = markers[0];
    menu->h2 = markers[1];
    menu->h3 = markers[2];
    menu->bgPlayer = music;
    // The music comes in half a second after the menu opens.
    if (music) music->setActive(false);
}

// The slices the menu's cuts make, the same as those of the fruit they show, and the fade into
// a play scene.
void addMenuTemplates(mv::Registry& r) {
    const struct {
        const char* alias;
        const char* of;
    } slices[] = {{"Slices/startMoving", "Slices/OrangeSlice"},
                  {"Slices/timerSlice", "Slices/WatermelonSlice"},
                  {"Slices/Relaxmoving", "Slices/AppleSlice"}};
    for (const auto& s : slices)
        if (const mv::Builder* b = r.findTemplate(s.of)) r.addTemplate(s.alias, *b);
    r.addTemplate(paths::kFadeIn, [](mv::GameObject& o) {
        mv::GameObject* layer = canvas(o.world(), "fdInCanvas", 4);
        layer->transform().setParent(&o);
        shade(*layer, "fdInShade", {0.0f, 0.0f, 0.0f, 0.0f})
            ->gameObject()
            .addComponent<mv::Animator>()
            ->whileEnabled = mv::Tween{3.0f, false, [](mv::GameObject& g, float t) {
                                           float a = std::clamp((t - 0.35f) / 0.6f, 0.0f, 1.0f);
                                           if (auto* e = g.getComponent<mv::UiElement>())
                                               e->color.a = a;
                                       }};
    });
}

} // namespace

void addMenuScene(mv::Registry& r) {
    addMenuTemplates(r);
    r.addScene(0, buildMenu);
}

} // namespace content
