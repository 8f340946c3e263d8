// The menu, driven as a player drives it: the start fruit leads to the selection screen, each
// mode fruit loads its mode with its own slice, splash and stain, the hover zones show one
// marker at a time, the hand hint blinks on its timers and at a touch, and the back key quits
// from the start screen and restarts the menu from the selection screen.

#include "app/Session.h"
#include "engine/physics.h"
#include "screens/cutmanager.h"
#include "state/globalValue.h"
#include "support/SessionDriver.h"

#include <gtest/gtest.h>

namespace {

struct Menu : ::testing::Test {
    int quits = 0;
    app::Session s{[this] {
        app::SessionDesc d;
        d.scene = 0;
        d.quit = [this] { ++quits; };
        return d;
    }()};
    void SetUp() override { s.frame(); }
    bool shown(std::string_view name) {
        mv::GameObject* o = drive::named(s, name);
        return o && o->activeInHierarchy();
    }
    // Presses and releases in one place, clear of every fruit, zone and button.
    void touch() {
        s.press(640.0f, 40.0f);
        s.frame();
        s.release(640.0f, 40.0f);
        s.frame();
    }
    // Strokes across the screen point `at` (pixels).
    void stroke(glm::vec2 at) {
        s.press(at.x - 40.0f, at.y);
        s.frame();
        for (int k = 1; k <= 4; ++k) {
            s.move(at.x - 40.0f + 20.0f * static_cast<float>(k), at.y);
            s.frame();
        }
        s.release(at.x + 40.0f, at.y);
        s.frame();
    }
    glm::vec2 screenOf(std::string_view name) {
        glm::vec3 p =
            s.world().mainCamera()->worldToScreen(drive::named(s, name)->transform().position());
        return {p.x, p.y};
    }
    void toSelection() {
        ASSERT_TRUE(drive::cut(s, "start"));
        drive::seconds(s, 3.2);
        ASSERT_TRUE(shown("SelectionCanvas"));
    }
};

TEST_F(Menu, TheStartFruitLeadsToTheSelectionScreenThreeSecondsLater) {
    EXPECT_TRUE(shown("startCanvas"));
    EXPECT_FALSE(shown("SelectionCanvas"));
    EXPECT_FALSE(shown("fadeinOut"));
    EXPECT_FALSE(shown("backButton"));
    ASSERT_TRUE(drive::cut(s, "start"));
    s.frame();
    EXPECT_EQ(drive::named(s, "start"), nullptr) << "the start fruit is gone at once";
    EXPECT_EQ(drive::countNamed(s, "startMoving(Clone)"), 1);
    EXPECT_EQ(drive::countNamed(s, "OrangeSplash(Clone)"), 1);
    mv::GameObject* stain = drive::named(s, "OrangeShade(Clone)");
    ASSERT_NE(stain, nullptr);
    EXPECT_FLOAT_EQ(stain->transform().position().z, 78.0f);
    EXPECT_TRUE(shown("fadeinOut"));
    drive::seconds(s, 2.7);
    EXPECT_TRUE(shown("startCanvas")) << "not yet";
    EXPECT_EQ(drive::countNamed(s, "startMoving(Clone)"), 0) << "the slice goes after 2.5 s";
    drive::seconds(s, 0.4);
    EXPECT_FALSE(shown("startCanvas"));
    EXPECT_TRUE(shown("SelectionCanvas"));
    EXPECT_TRUE(shown("backButton")) << "the back button comes with the selection screen";
    EXPECT_TRUE(shown("fadeinOut"));
    drive::seconds(s, 3.1);
    EXPECT_FALSE(shown("fadeinOut")) << "the fade goes 3 s after the selection screen";
}

// Each mode fruit: what it throws up, how it breaks, and which scene it loads 3 s later.
TEST_F(Menu, EachModeFruitBreaksItsOwnWayAndLoadsItsScene) {
    struct Case {
        const char* fruit;
        const char* others[2];
        const char* slice;
        float scale;
        const char* splash;
        const char* shade;
        int scene;
    };
    const Case cases[] = {
        {"classicMoving",
         {"arcadeMoving", "relaxMoving"},
         "startMoving(Clone)",
         1.0f,
         "OrangeSplash(Clone)",
         "OrangeShade(Clone)",
         1},
        {"arcadeMoving",
         {"classicMoving", "relaxMoving"},
         "timerSlice(Clone)",
         0.9f,
         "WatermelonSplash(Clone)",
         "WatermelonShade(Clone)",
         2},
        {"relaxMoving",
         {"arcadeMoving", "classicMoving"},
         "Relaxmoving(Clone)",
         1.4f,
         "AppleSplash(Clone)",
         "AppleShade(Clone)",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fruit);
        s.world().loadScene(0);
        s.frame();
        s.frame();
        toSelection();
        cutmanager::Score = cutmanager::timerScore = cutmanager::relaxScore = 9;
        globalValue::gameIsOver = true;
        ASSERT_TRUE(drive::cut(s, c.fruit));
        s.frame();
        EXPECT_TRUE(globalValue::trailStopper) << "the blade stops";
        EXPECT_EQ(cutmanager::Score + cutmanager::timerScore + cutmanager::relaxScore, 0);
        EXPECT_FALSE(globalValue::gameIsOver);
        EXPECT_EQ(drive::named(s, c.fruit), nullptr);
        EXPECT_EQ(drive::countNamed(s, "fdIn(Clone)"), 1);
        mv::GameObject* slice = drive::named(s, c.slice);
        ASSERT_NE(slice, nullptr);
        EXPECT_FLOAT_EQ(slice->transform().localScale().x, c.scale);
        EXPECT_EQ(drive::countNamed(s, c.splash), 1);
        mv::GameObject* stain = drive::named(s, c.shade);
        ASSERT_NE(stain, nullptr);
        EXPECT_FLOAT_EQ(stain->transform().position().z, 78.0f);
        for (const char* other : c.others) {
            mv::GameObject* o = drive::named(s, other);
            ASSERT_NE(o, nullptr) << other;
            EXPECT_FALSE(o->getComponent<mv::RigidBody>()->isKinematic()) << other;
        }
        const float y = drive::named(s, c.others[0])->transform().position().y;
        drive::seconds(s, 0.3);
        EXPECT_GT(drive::named(s, c.others[0])->transform().position().y, y) << "thrown up";
        // No second choice: the blade casts no more rays.
        const int rays = drive::named(s, "Cutter")->getComponent<cutmanager>()->raysCast();
        drive::cut(s, c.others[1]);
        EXPECT_EQ(drive::named(s, "Cutter")->getComponent<cutmanager>()->raysCast(), rays);
        drive::seconds(s, 2.4);
        EXPECT_EQ(s.world().activeScene(), 0) << "not before 3 s";
        drive::seconds(s, 0.3);
        EXPECT_EQ(s.world().activeScene(), c.scene);
    }
}

TEST_F(Menu, AHoverZoneShowsItsMarkerAloneAndASecondTouchChangesNothing) {
    toSelection();
    const char* markers[] = {"h1", "h2", "h3"};
    const char* fruit[] = {"classicMoving", "arcadeMoving", "relaxMoving"};
    for (const char* m : markers)
        EXPECT_FALSE(shown(m)) << m;
    for (int round = 0; round < 2; ++round)
        for (int i : {1, 0, 2, 2}) {
            SCOPED_TRACE(fruit[i]);
            // Below the fruit, inside its zone.
            glm::vec2 at = screenOf(fruit[i]) - glm::vec2(0.0f, 150.0f);
            stroke(at);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(shown(markers[k]), k == i) << markers[k];
        }
    ASSERT_TRUE(drive::cut(s, "arcadeMoving"));
    for (const char* m : markers)
        EXPECT_FALSE(shown(m)) << "a choice hides them all";
}

TEST_F(Menu, TheHandHintBlinksOnItsTimersAndShowsForAMomentAtATouch) {
    // Shown at 0.1 s, hidden at the same moment by the 8 s timer.
    drive::until(s, 0.2);
    drive::until(s, 5.2);
    EXPECT_TRUE(shown("Hand")) << "the 5 s timer shows it";
    drive::until(s, 8.2);
    EXPECT_FALSE(shown("Hand")) << "the 8 s timer hides it";
    touch();
    EXPECT_TRUE(shown("Hand")) << "a touch while hidden shows it";
    drive::seconds(s, 2.3);
    EXPECT_TRUE(shown("Hand"));
    drive::seconds(s, 0.3);
    EXPECT_FALSE(shown("Hand")) << "gone 2.5 s after the touch";
    // A touch while it shows starts no second timer.
    drive::until(s, 15.2);
    ASSERT_TRUE(shown("Hand"));
    touch();
    drive::until(s, 15.9);
    EXPECT_TRUE(shown("Hand"));
    // The start fruit's cut hides it at once.
    ASSERT_TRUE(drive::cut(s, "start"));
    EXPECT_FALSE(shown("Hand"));
}

TEST_F(Menu, TheBackKeyQuitsFromTheStartScreenAndRestartsTheMenuFromTheSelection) {
    s.back();
    s.frame();
    EXPECT_EQ(quits, 1) << "start screen: quits";

    toSelection();
    s.back();
    s.frame();
    s.frame();
    EXPECT_EQ(quits, 1) << "selection screen: does not quit";
    EXPECT_TRUE(shown("startCanvas")) << "the menu starts afresh";
    EXPECT_TRUE(shown("start"));
    EXPECT_FALSE(shown("SelectionCanvas"));

    // During the 3 s before a chosen mode loads.
    toSelection();
    ASSERT_TRUE(drive::cut(s, "relaxMoving"));
    drive::seconds(s, 1.0);
    s.back();
    s.frame();
    s.frame();
    EXPECT_EQ(s.world().activeScene(), 0);
    EXPECT_TRUE(shown("startCanvas"));
    drive::seconds(s, 3.0);
    EXPECT_EQ(s.world().activeScene(), 0) << "the choice died with the old menu";
    EXPECT_FALSE(globalValue::trailStopper) << "the fresh menu's blade cuts again";

    // In the mode, the back key pauses instead.
    ASSERT_TRUE(drive::enterMode(s, "relaxMoving"));
    ASSERT_EQ(s.world().activeScene(), 3);
    s.back();
    s.frame();
    EXPECT_EQ(s.world().activeScene(), 3);
    EXPECT_TRUE(shown("pauseCanvas"));
    EXPECT_EQ(quits, 1);
}

TEST_F(Menu, HomeOnTheResultsAndPauseScreensComesBackToTheStartScreen) {
    ASSERT_TRUE(drive::enterMode(s, "classicMoving"));
    ASSERT_EQ(s.world().activeScene(), 1);
    ASSERT_TRUE(drive::tap(s, "pauseButton"));
    ASSERT_TRUE(drive::tap(s, "Home"));
    s.frame();
    EXPECT_EQ(s.world().activeScene(), 0);
    EXPECT_TRUE(shown("start"));
    EXPECT_EQ(s.world().timeScale(), 1.0f);
}

} // namespace
