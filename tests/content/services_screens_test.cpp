// The local game services' screens list what was reported and unlocked, and close again.

#include "app/Session.h"
#include "content/services_screens.h"
#include "engine/ui.h"
#include "screens/basicUI.h"
#include "state/names.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Collects the string of each text element whose object is active in the hierarchy, so a label
// under a switched-off parent does not count as shown.
std::vector<std::string> texts(mv::World& w) {
    std::vector<std::string> out;
    w.forEachObject([&](mv::GameObject& o) {
        if (auto* t = o.getComponent<mv::UiText>(); t && o.activeInHierarchy())
            out.push_back(t->text);
    });
    return out;
}

// Matches a substring within one text element: a phrase split over two labels is not found, while
// a longer row containing it is.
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
    // The second score is below the first, yet it must get a row of its own instead of being
    // dropped.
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

    // Opened with the leaderboard still up and no close in between, so the check on "1.  321"
    // below proves that this screen replaces the other.
    mv::showAchievementScreen(s.world());
    s.frame();
    EXPECT_TRUE(shows(s.world(), "Proficient"));
    EXPECT_TRUE(shows(s.world(), "unlocked"));
    EXPECT_TRUE(shows(s.world(), "locked"));
    EXPECT_FALSE(shows(s.world(), "1.  321")) << "one screen at a time";

    mv::UiButton* close = mv::findButton(s.world(), "Close");
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(close, nullptr);
    close->click();
    s.frame();
    EXPECT_FALSE(servicesScreenOpen(s.world()));
}

// Each row says what the achievement asks and how far the stored best has come: the text and
// a bar filled by the best's share of the goal; an unlocked one shows its date on a full bar.
TEST(ServicesScreens, EachAchievementShowsItsGoalAndTheBestAgainstIt) {
    app::SessionDesc d;
    d.scene = 0;
    app::Session s(std::move(d));
    // The bests cover the cases: 1500 is short of both Classic goals, 6000 lies between the two
    // Arcade goals, and Relax is left unset so that it reads as 0.
    s.world().setInt(keys::kClassicScore, 1500);
    s.world().setInt(keys::kTimerScore, 6000);
    s.gameServices().unlock("skilled");
    s.frame();
    mv::showAchievementScreen(s.world());
    s.frame();
    for (const char* line :
         {"Reach 2000 points in Classic", "best 1500 / 2000", "Reach 5000 points in Classic",
          "best 1500 / 5000", "Reach 5000 points in Arcade", "Reach 8000 points in Arcade",
          "best 6000 / 8000", "Reach 7000 points in Relax", "best 0 / 7000",
          "Reach 12000 points in Relax", "best 0 / 12000"})
        EXPECT_TRUE(shows(s.world(), line)) << line;
    EXPECT_FALSE(shows(s.world(), "best 6000 / 5000")) << "an unlocked one shows its date";
    // The trailing space asks for more text after the word, which a bare "unlocked" would not
    // satisfy.
    EXPECT_TRUE(shows(s.world(), "unlocked "));

    // The bars, in the rows' order: Proficient, Expert, Skilled, Master, Advance, Excellent.
    std::vector<float> bar, fill;
    // Relies on the walk meeting the rows in order. A row at 0 adds a bar but no fill, and fill[i]
    // still pairs with bar[i] because the two Relax rows come last.
    s.world().forEachObject([&](mv::GameObject& o) {
        auto* e = o.getComponent<mv::UiElement>();
        if (!e || !o.activeInHierarchy()) return;
        if (o.name == "progressBar") bar.push_back(e->size.x);
        if (o.name == "progressFill") fill.push_back(e->size.x);
    });
    // Fatal size checks, since the lines below index both vectors.
    ASSERT_EQ(bar.size(), 6u);
    ASSERT_EQ(fill.size(), 4u) << "nothing to fill for the Relax goals at 0";
    // Fills are measured against their own bar, so the widths in units don't matter: 1500 of 2000
    // is 0.75 of the bar, 1500 of 5000 is 0.3.
    EXPECT_FLOAT_EQ(fill[0], bar[0] * 1500.0f / 2000.0f);
    EXPECT_FLOAT_EQ(fill[1], bar[1] * 1500.0f / 5000.0f);
    // By share alone 6000 of 5000 would be 1.2 bars; the fill must stop at the bar's width.
    EXPECT_FLOAT_EQ(fill[2], bar[2]) << "unlocked: full";
    EXPECT_FLOAT_EQ(fill[3], bar[3] * 6000.0f / 8000.0f);
}

} // namespace
