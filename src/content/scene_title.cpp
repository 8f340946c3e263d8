// Scene 0: for now a title screen whose one button starts Classic mode. The advertising
// controller lives here and survives every load.

#include "ads/AdsCotroller.h"
#include "content/content.h"
#include "content/play_ui.h"
#include "content/services_screens.h"
#include "content/ui_kit.h"
#include "engine/world.h"

namespace content {

namespace {

// Sets up the stage and cutter first, then the advertising object, then the canvas with its texts
// and buttons. The button handlers capture nothing and ask mv::world() for the world when pressed,
// so they hold no pointer into this build.
void buildTitle(mv::World& w) {
    buildStage(w);
    buildCutter(w);
    object(w, "AdsController")->addComponent<AdsCotroller>();
    mv::GameObject* ui = canvas(w, "Title", 0);
    text(*ui, {.name = "title",
               .pos = {0.0f, 150.0f},
               .value = "Mervola",
               .size = 220.0f,
               .color = colors::kGold});
    text(*ui, {.name = "tagline",
               .pos = {0.0f, 20.0f},
               .value = "Cut the fruit. Dodge the bombs.",
               .size = 52.0f});
    button(*ui, {.name = "Play",
                 .pos = {0.0f, -140.0f},
                 .size = {360.0f, 110.0f},
                 .icon = mv::UiShape::PlayIcon,
                 .label = "Play",
                 .onClick = [] { mv::world().loadScene(1); }});
    // This and Achievements open an overlay instead of loading a scene, so the title stays up
    // beneath and is there again on Close. Positions are centres: the two buttons span -430 to -30
    // and 30 to 430, which leaves a gap of 60.
    button(*ui, {.name = "Leaderboards",
                 .pos = {-230.0f, -280.0f},
                 .size = {400.0f, 84.0f},
                 .icon = mv::UiShape::BestBadge,
                 .label = "Leaderboards",
                 .color = colors::kButtonAlt,
                 .onClick = [] { mv::showLeaderboardScreen(mv::world()); }});
    button(*ui, {.name = "Achievements",
                 .pos = {230.0f, -280.0f},
                 .size = {400.0f, 84.0f},
                 .icon = mv::UiShape::BestBadge,
                 .label = "Achievements",
                 .color = colors::kButtonAlt,
                 .onClick = [] { mv::showAchievementScreen(mv::world()); }});
}

} // namespace

// Registers scene 0 alone; the timed scenes 2 and 3 have their own function.
void addPlaceholderScenes(mv::Registry& r) {
    r.addScene(0, buildTitle);
}

} // namespace content
