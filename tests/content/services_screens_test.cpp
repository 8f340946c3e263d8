// The local game services' screens list what was reported and unlocked, and close again.

#include "app/Session.h"
#include "content/services_screens.h"
#include "engine/ui.h"
#include "screens/basicUI.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> texts(mv::World& w) {
    std::vector<std::string> out;
    w.forEachObject([&](mv::GameObject& o) {
        if (auto* t = o.getComponent<mv::UiText>(); t && o.activeInHierarchy())
            out.push_back(t->text);
    });
    return out;
}

bool shows(mv::World& w, const std::string& what) {
    for (const std::string& t : texts(w))
        if (t.find(what) != std::string::npos) return true;
    return false;
}

TEST(ServicesScreens, ListTheBestScoresAndTheAchievementsThenClose) {
    app::SessionDesc d;
    d.scene = 0;
    app::Session s(std::move(d));
    s.gameServices().reportScore("leaderboard_mervola_classic", 321);
    s.gameServices().reportScore("leaderboard_mervola_classic", 45);
    s.gameServices().unlock("proficient");
    s.frame();

    mv::showLeaderboardScreen(s.world());
    s.frame();
    EXPECT_TRUE(shows(s.world(), "1.  321"));
    EXPECT_TRUE(shows(s.world(), "2.  45"));
    EXPECT_TRUE(shows(s.world(), "Classic"));
    EXPECT_TRUE(shows(s.world(), "no server is configured")) << "one line about the online boards";
    EXPECT_EQ(mv::findButton(s.world(), "Everyone"), nullptr);

    mv::showAchievementScreen(s.world());
    s.frame();
    EXPECT_TRUE(shows(s.world(), "Proficient"));
    EXPECT_TRUE(shows(s.world(), "unlocked"));
    EXPECT_TRUE(shows(s.world(), "locked"));
    EXPECT_FALSE(shows(s.world(), "1.  321")) << "one screen at a time";

    mv::UiButton* close = mv::findButton(s.world(), "Close");
    ASSERT_NE(close, nullptr);
    close->click();
    s.frame();
    EXPECT_FALSE(servicesScreenOpen(s.world()));
}

} // namespace
