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

void buildTitle(mv::World& w) {
    buildStage(w);
    buildCutter(w);
    object(w, "AdsController")->addComponent<AdsCotroller>();
    mv::GameObject* ui = canvas(w, "Title", 0);
    text(*ui, "title", {0.0f, 150.0f}, anchor::kCentre, "Mervola", 220.0f, mv::FontFace::Title,
         mv::Align::Center, colors::kGold);
    text(*ui, "tagline", {0.0f, 20.0f}, anchor::kCentre, "Cut the fruit. Dodge the bombs.", 52.0f);
    button(*ui, "Play", {0.0f, -140.0f}, anchor::kCentre, {360.0f, 110.0f}, mv::UiShape::PlayIcon,
           "Play", colors::kButton, [] { mv::world().loadScene(1); });
    button(*ui, "Leaderboards", {-230.0f, -280.0f}, anchor::kCentre, {400.0f, 84.0f},
           mv::UiShape::BestBadge, "Leaderboards", colors::kButtonAlt,
           [] { mv::showLeaderboardScreen(mv::world()); });
    button(*ui, "Achievements", {230.0f, -280.0f}, anchor::kCentre, {400.0f, 84.0f},
           mv::UiShape::BestBadge, "Achievements", colors::kButtonAlt,
           [] { mv::showAchievementScreen(mv::world()); });
}

} // namespace

void addPlaceholderScenes(mv::Registry& r) {
    r.addScene(0, buildTitle);
}

} // namespace content
