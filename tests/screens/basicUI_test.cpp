// The menu's settings panel: the switches and their pictures, the services buttons before and
// after the services are up, and the services screens it opens (the best ten of each board with
// the newest game marked; the back key closes them).

#include "app/Session.h"
#include "content/services_screens.h"
#include "engine/audio.h"
#include "engine/game_services.h"
#include "screens/basicUI.h"
#include "state/globalValue.h"
#include "support/SessionDriver.h"

#include <gtest/gtest.h>

namespace {

// Game services that come up only when the test says so, with boards the test fills.
struct SlowServices final : mv::GameServices {
    // Only the tests flip this. initialise() just counts its calls, so a request to start never
    // brings the services up by itself.
    bool up = false;
    int initialiseCalls = 0;
    std::vector<mv::LeaderboardEntry> entries;
    void initialise() override { ++initialiseCalls; }
    bool isInitialised() const override { return up; }
    std::string_view leaderboardId(std::string_view n) const override { return n; }
    std::string_view achievementId(std::string_view n) const override { return n; }
    void reportScore(std::string_view, int64_t) override {}
    void unlock(std::string_view) override {}
    // The board name is ignored, so every board gets the same rows. Nothing is sorted here:
    // entries must already be best first, because the cut to count keeps the front of the list.
    std::vector<mv::LeaderboardEntry> best(const std::string&, int count) override {
        std::vector<mv::LeaderboardEntry> out = entries;
        if (out.size() > static_cast<size_t>(count)) out.resize(static_cast<size_t>(count));
        return out;
    }
    std::vector<mv::AchievementState> achievements() override { return {{"expert", "e"}}; }
    std::vector<std::string> leaderboardNames() const override {
        return {"leaderboard_mervola_classic"};
    }
    std::size_t flush(std::chrono::milliseconds) override { return 0; }
};

// Each test gets its own session at scene 0 and one frame run before its body. quits is declared
// ahead of s because the quit callback points back into the fixture and needs the counter to exist
// first.
struct Panel : ::testing::Test {
    int quits = 0;
    app::Session s{[this] {
        app::SessionDesc d;
        d.scene = 0;
        d.quit = [this] { ++quits; };
        return d;
    }()};
    void SetUp() override { s.frame(); }
    // Returns the text of the first child that has a UiText, or an empty string when no child has
    // one. The button must exist in the current scene.
    std::string label(std::string_view button) {
        mv::GameObject* b = drive::named(s, button);
        for (mv::GameObject* c : b->transform().children())
            if (auto* t = c->getComponent<mv::UiText>()) return t->text;
        return "";
    }
    // Counts what the player could see: an object that exists under an inactive parent is left
    // out. The pointers belong to the world, so callers collect them afresh after a screen has
    // been closed and reopened.
    std::vector<mv::GameObject*> shownNamed(std::string_view name) {
        std::vector<mv::GameObject*> out;
        s.world().forEachObject([&](mv::GameObject& o) {
            if (o.name == name && o.activeInHierarchy()) out.push_back(&o);
        });
        return out;
    }
};

TEST_F(Panel, SwitchPicturesFollowTwoTapsAndOutliveAGame) {
    EXPECT_EQ(label("musicButton"), "Music on");
    EXPECT_EQ(label("VibrateButton"), "Vibrate on");
    ASSERT_TRUE(drive::tap(s, "VibrateButton"));
    EXPECT_FALSE(globalValue::isVibrate);
    EXPECT_EQ(label("VibrateButton"), "Vibrate off");
    ASSERT_TRUE(drive::tap(s, "VibrateButton"));
    EXPECT_TRUE(globalValue::isVibrate);
    EXPECT_EQ(label("VibrateButton"), "Vibrate on");

    ASSERT_TRUE(drive::tap(s, "musicButton"));
    EXPECT_EQ(label("musicButton"), "Music off");
    // Entering the game and coming back through Home replaces the menu scene, so the pictures read
    // at the end must come from globalValue and not from what the first menu last drew.
    ASSERT_TRUE(drive::enterMode(s, "classicMoving"));
    ASSERT_EQ(s.world().activeScene(), 1);
    auto* loop = drive::named(s, "Music")->getComponent<mv::AudioSource>();
    EXPECT_FLOAT_EQ(loop->volume(), 0.0f) << "the game is silent";
    ASSERT_TRUE(drive::tap(s, "pauseButton"));
    ASSERT_TRUE(drive::tap(s, "Home"));
    s.frame();
    ASSERT_EQ(s.world().activeScene(), 0);
    EXPECT_FALSE(globalValue::isMusic);
    EXPECT_EQ(label("musicButton"), "Music off") << "the menu shows the switch as it is";
    EXPECT_EQ(label("VibrateButton"), "Vibrate on");
}

TEST_F(Panel, ABoardTapBeforeTheServicesAreUpStartsThemAndShowsNothing) {
    SlowServices slow;
    // The fake lives on this test's stack while the session belongs to the fixture and outlives
    // it, so the session's own services are put back at the end.
    s.world().services().gameServices = &slow;
    for (const char* button : {"Leaderboards", "Achievements"}) {
        SCOPED_TRACE(button);
        // Both resets matter on the second pass, which would otherwise begin with the services up
        // and a count of 1 left by the first button.
        slow.up = false;
        slow.initialiseCalls = 0;
        ASSERT_TRUE(drive::tap(s, button));
        EXPECT_EQ(slow.initialiseCalls, 1);
        EXPECT_FALSE(servicesScreenOpen(s.world()));
        slow.up = true;
        ASSERT_TRUE(drive::tap(s, button));
        EXPECT_EQ(slow.initialiseCalls, 1) << "not again once up";
        EXPECT_TRUE(servicesScreenOpen(s.world()));
        s.back();
        s.frame();
        s.frame();
        EXPECT_FALSE(servicesScreenOpen(s.world())) << "the back key closes it";
        EXPECT_EQ(quits, 0) << "and does not quit";
    }
    s.world().services().gameServices = &s.gameServices();
}

TEST_F(Panel, TheBoardShowsTheBestTenWithTheNewestGameMarked) {
    SlowServices boards;
    boards.up = true;
    // Best first; the fifth is the newest. Games end minutes apart, or (the second half) in
    // the same minute, where only the order of reporting tells which came last.
    for (int i = 0; i < 12; ++i)
        boards.entries.push_back(
            {1000 - 10 * i,
             i == 4 ? "2026-12-20 18:02" : "2026-11-0" + std::to_string(i % 9 + 1) + " 10:00",
             i == 4 ? 100 : i});
    // Scores run from 1000 down to 890 in steps of 10. Entry 4 (score 960) has the latest date and
    // also the highest report order, 100 against at most 11.
    s.world().services().gameServices = &boards;
    ASSERT_TRUE(drive::tap(s, "Leaderboards"));
    std::vector<mv::GameObject*> rows = shownNamed("score");
    ASSERT_EQ(rows.size(), 10u) << "ten rows, not twelve";
    // Rows are numbered from 1, so the last one is entry 9: 1000 - 10 * 9 = 910.
    EXPECT_EQ(rows[9]->getComponent<mv::UiText>()->text, "10.  910");
    std::vector<mv::GameObject*> mark = shownNamed("newest");
    ASSERT_EQ(mark.size(), 1u);
    // An equal height puts the mark on row index 4, the fifth. Only y is compared, since the mark
    // need not share the score's x.
    EXPECT_FLOAT_EQ(mark[0]->transform().position().y, rows[4]->transform().position().y);

    // With all dates equal the date can no longer decide, and the mark must stay on the fifth row
    // through the report order of 100 alone.
    for (mv::LeaderboardEntry& e : boards.entries)
        e.date = "2026-12-20 18:02";
    s.back();
    s.frame();
    s.frame();
    ASSERT_TRUE(drive::tap(s, "Leaderboards"));
    rows = shownNamed("score");
    mark = shownNamed("newest");
    ASSERT_EQ(mark.size(), 1u);
    EXPECT_FLOAT_EQ(mark[0]->transform().position().y, rows[4]->transform().position().y)
        << "the same minute: the last reported";
    s.world().services().gameServices = &s.gameServices();
}

TEST_F(Panel, TheBackButtonShowsExactlyWithTheSelectionScreen) {
    EXPECT_TRUE(shownNamed("backButton").empty());
    ASSERT_TRUE(drive::cut(s, "start"));
    // The selection screen does not come up at once after the cut, so time has to pass before its
    // back button is looked for.
    drive::seconds(s, 3.2);
    ASSERT_EQ(shownNamed("backButton").size(), 1u);
    // A services screen now lies over the selection screen. One back key must take away just the
    // upper one; the selection screen itself is left with its own button below.
    ASSERT_TRUE(drive::tap(s, "Leaderboards"));
    s.back();
    s.frame();
    s.frame();
    EXPECT_FALSE(servicesScreenOpen(s.world()));
    EXPECT_EQ(shownNamed("SelectionCanvas").size(), 1u) << "only the screen closed";
    ASSERT_TRUE(drive::tap(s, "backButton"));
    s.frame();
    EXPECT_EQ(shownNamed("startCanvas").size(), 1u);
    EXPECT_TRUE(shownNamed("backButton").empty());
    EXPECT_EQ(quits, 0);
}

TEST_F(Panel, WatchButtonsShowForTheModesWithAKeptBestGameAndAskForIt) {
    std::vector<int> asked;
    // Scene 1 is the one mode without a kept game. The hook is set outside the session and watch
    // holds a reference to asked, so it must be cleared before this test returns.
    mv::setReplayWatch({.available = [](int scene) { return scene != 1; },
                        .watch = [&asked](int scene) { asked.push_back(scene); }});
    ASSERT_TRUE(drive::tap(s, "Leaderboards"));
    EXPECT_EQ(mv::findButton(s.world(), "Watch Classic"), nullptr) << "no game kept";
    ASSERT_NE(mv::findButton(s.world(), "Watch Relax"), nullptr);
    ASSERT_TRUE(drive::tap(s, "Watch Arcade"));
    // Exactly one request, carrying the scene number of the tapped mode.
    EXPECT_EQ(asked, std::vector<int>{2});
    EXPECT_FALSE(servicesScreenOpen(s.world())) << "the screen makes way for the replay";
    mv::setReplayWatch({});
    ASSERT_TRUE(drive::tap(s, "Leaderboards"));
    EXPECT_EQ(mv::findButton(s.world(), "Watch Arcade"), nullptr) << "none without replays";
}

} // namespace
