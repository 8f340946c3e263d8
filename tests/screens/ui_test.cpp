// The opening of a play scene and the head-up display with its flow: score and best on screen,
// pause, resume, retry, home and the back key, driven through whole headless games.

#include "app/Session.h"
#include "blade/Controller.h"
#include "blade/timeController.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "rules/downCol.h"
#include "screens/SceneStarter.h"
#include "screens/UIManager.h"
#include "screens/cutmanager.h"
#include "state/globalValue.h"
#include "state/names.h"
#include "support/SessionDriver.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

// Sets the scene alone; the rest of the description, such as the seed and the quit callback, keeps
// its defaults.
app::SessionDesc inScene(int scene) {
    app::SessionDesc d;
    d.scene = scene;
    return d;
}

// False for a missing object as well as for one that is off or sits under a parent that is off. An
// EXPECT_FALSE on it therefore also passes when nothing bears the name.
bool active(app::Session& s, std::string_view name) {
    mv::GameObject* o = drive::named(s, name);
    return o && o->activeInHierarchy();
}

// A missing object or text component gives a placeholder holding the name, so the comparison fails
// with a readable message and no null is followed.
std::string shown(app::Session& s, std::string_view name) {
    mv::GameObject* o = drive::named(s, name);
    auto* t = o ? o->getComponent<mv::UiText>() : nullptr;
    return t ? t->text : "<no text " + std::string(name) + ">";
}

// ---- The opening -------------------------------------------------------------------------

TEST(SceneStarter, PlayBeginsSixSecondsAfterTheLoadAndTheStarterLeaves) {
    app::Session s(inScene(1));
    drive::until(s, 0.1);
    auto* fade = drive::named(s, "fadeIn")->getComponent<mv::Animator>();
    EXPECT_TRUE(fade->enabled()) << "the fade plays from the load";
    // Each moment in this test is bracketed by a check just before and one just after: 2.9 and 3.1
    // s around the end of the fade, 5.9 and 6.1 s around the start of play, 6.4 and 6.6 s around
    // the starter's exit.
    drive::until(s, 2.9);
    EXPECT_TRUE(fade->enabled());
    drive::until(s, 3.1);
    EXPECT_FALSE(fade->enabled());

    drive::until(s, 5.9);
    EXPECT_FALSE(active(s, names::kFruitSpawner));
    EXPECT_FALSE(active(s, "Controller"));
    // The counter shows that nothing was thrown early, which the inactive spawner alone would not
    // prove.
    EXPECT_EQ(s.world().counter("thrown.fruit"), 0);
    drive::until(s, 6.1);
    EXPECT_TRUE(active(s, names::kFruitSpawner));
    EXPECT_TRUE(active(s, "Controller"));
    drive::until(s, 6.4);
    EXPECT_EQ(drive::countNamed(s, "SceneStarter"), 1);
    drive::until(s, 6.6);
    EXPECT_EQ(drive::countNamed(s, "SceneStarter"), 0) << "gone at 6.5 s";
    EXPECT_TRUE(active(s, names::kFruitSpawner));
}

TEST(SceneStarter, APauseInTheFirstSixSecondsDelaysThePlayByTheTimePaused) {
    app::Session s(inScene(1));
    drive::until(s, 2.0);
    ASSERT_TRUE(drive::tap(s, "pauseButton"));
    // Taken from the real-time clock, since the game clock stands still during the pause and would
    // measure nothing.
    const double pausedAt = s.world().realtime();
    drive::seconds(s, 3.0);
    ASSERT_TRUE(drive::tap(s, "Resume"));
    // The measured length, not the nominal 3 s, because the taps may take frames of their own. The
    // checks below allow two frames of error for the same reason.
    const double pausedFor = s.world().realtime() - pausedAt;

    // -1 means not seen yet. If either event never comes, its value stays -1 and the comparison
    // with about 9 or 9.5 s fails.
    double startedAt = -1.0, leftAt = -1.0;
    // The loop ends once the starter has gone, or at 12 s so that a starter that never leaves
    // cannot hang the test. With a pause of about 3 s the exit is due near 9.5 s, well inside the
    // limit.
    while (s.world().realtime() < 12.0 && leftAt < 0.0) {
        s.frame();
        if (startedAt < 0.0 && active(s, "Controller")) startedAt = s.world().realtime();
        if (leftAt < 0.0 && drive::countNamed(s, "SceneStarter") == 0)
            leftAt = s.world().realtime();
    }
    EXPECT_NEAR(startedAt, 6.0 + pausedFor, 2.0 / drive::kFps);
    EXPECT_TRUE(active(s, names::kFruitSpawner));
    EXPECT_NEAR(leftAt, 6.5 + pausedFor, 2.0 / drive::kFps);
}

// The countdown's object is switched on in the timed modes only.
TEST(SceneStarter, TheTimeControlStartsOnlyInTheTimedModes) {
    // Bare scenes numbered 1 to 3, holding just a camera, the starter and its three targets, so
    // the scene number is the one thing that differs between them.
    mv::Registry reg;
    for (int scene = 1; scene <= 3; ++scene)
        reg.addScene(scene, [](mv::World& w) {
            content::object(w, "Main Camera", {0.0f, 0.0f, -10.0f})->addComponent<mv::Camera>();
            // The targets begin switched off; otherwise finding them active later would say
            // nothing about the starter.
            auto off = [&](const char* name) {
                mv::GameObject* o = w.createObject(name);
                o->setActive(false);
                return o;
            };
            auto* st = w.createObject("SceneStarter")->addComponent<SceneStarter>();
            st->fruitSpawn = off("fruitSpawn");
            st->controllr = off("controllr");
            st->timeControl = off("timeControl");
        });
    for (int scene = 1; scene <= 3; ++scene) {
        SCOPED_TRACE(scene);
        TestWorld t(reg, scene);
        std::vector<mv::GameObject*> objs;
        // Searching name by name fixes the order whatever order the world visits its objects in: 0
        // is the spawner, 1 the controller, 2 the time control. The indexes below depend on it.
        for (const char* n : {"fruitSpawn", "controllr", "timeControl"})
            t.w().forEachObject([&](mv::GameObject& o) {
                if (o.name == n) objs.push_back(&o);
            });
        // Must be an ASSERT: with fewer than three entries the indexing below would run past the
        // end.
        ASSERT_EQ(objs.size(), 3u);
        // 366 frames are 6.1 s at 60 fps, just past the six-second switch.
        t.frames(6 * 60 + 6);
        EXPECT_TRUE(objs[0]->activeSelf());
        EXPECT_TRUE(objs[1]->activeSelf());
        // Expected off in scene 1 and on in scenes 2 and 3.
        EXPECT_EQ(objs[2]->activeSelf(), scene != 1);
    }
}

// ---- Score and best ------------------------------------------------------------------------

struct ModeCase {
    int scene;
    // Points at the mode's static counter, so a test can set the score directly without cutting
    // fruit.
    int32_t* live;
    const char* bestKey;
};

// These counters are statics shared by all sessions, so values written in one round are still
// there when the next session is built, until a scene load zeroes them.
const ModeCase kModes[] = {
    {1, &cutmanager::Score, keys::kClassicScore},
    {2, &cutmanager::timerScore, keys::kTimerScore},
    {3, &cutmanager::relaxScore, keys::kRelaxScore},
};

TEST(ScoreDisplay, TheBestIsStoredTheMomentTheLiveScorePassesIt) {
    for (const ModeCase& m : kModes) {
        SCOPED_TRACE(m.scene);
        // A new session for each mode starts with none of the bests stored in the round before.
        // The zero checks at the end of the loop need that, as the classic round leaves 1234
        // behind.
        app::Session s(inScene(m.scene));
        s.settings().setInt(m.bestKey, 3);
        s.frame();
        EXPECT_EQ(shown(s, "bestScore"), "3");
        *m.live = 2;
        // The other modes' counters are not this scene's score.
        for (const ModeCase& other : kModes)
            if (other.live != m.live) *other.live = 900;
        // With the live score at 2, a stored best of 3 and the other counters at 900, reading the
        // wrong counter would show 900 and overwrite the best.
        s.frame();
        EXPECT_EQ(shown(s, "ScoreText"), "2");
        EXPECT_EQ(shown(s, "finalScore"), "2");
        EXPECT_EQ(shown(s, "bestScore"), "3");
        EXPECT_EQ(s.settings().getInt(m.bestKey), 3);
        *m.live = 3;
        s.frame();
        EXPECT_EQ(s.settings().getInt(m.bestKey), 3) << "a tie stores nothing new";
        *m.live = 4;
        s.frame();
        EXPECT_EQ(s.settings().getInt(m.bestKey), 4) << "stored in the same frame";
        EXPECT_EQ(shown(s, "bestScore"), "4");
        *m.live = 1234;
        s.frame();
        EXPECT_EQ(shown(s, "ScoreText"), "1234") << "plain digits";
        EXPECT_EQ(s.settings().getInt(m.bestKey), 1234);
        // The other counters have stood at 900 all along, so a best stored for the wrong mode
        // would turn up here as 900.
        for (const ModeCase& other : kModes)
            if (other.live != m.live) {
                EXPECT_EQ(s.settings().getInt(other.bestKey), 0);
            }
    }
}

TEST(ScoreDisplay, AZeroScoreStoresNothingAndShowsABestOfZero) {
    app::Session s(inScene(1));
    drive::seconds(s, 1.0);
    EXPECT_EQ(shown(s, "ScoreText"), "0");
    EXPECT_EQ(shown(s, "bestScore"), "0");
    // Looks for the key itself, because getInt gives 0 for a key that was never stored and could
    // not tell that from a stored 0.
    EXPECT_EQ(s.settings().all().count(keys::kClassicScore), 0u);
}

TEST(ScoreDisplay, WhileTheDoubleScoreRunsTheScoreAndTheBestStandStill) {
    for (const ModeCase& m : kModes) {
        SCOPED_TRACE(m.scene);
        app::Session s(inScene(m.scene));
        drive::until(s, 6.2); // the mode's blade controller is live
        *m.live = 5;
        s.frame();
        ASSERT_EQ(shown(s, "ScoreText"), "5");

        // As a double-score fruit does: the display comes up and the controller's total runs.
        drive::named(s, "doubleCanvas")->setActive(true);
        // Scene 1 keeps the double-score total in Controller, scenes 2 and 3 in timeController.
        if (m.scene == 1) {
            ASSERT_NE(s.world().findObjectOfType<Controller>(), nullptr);
            s.world().findObjectOfType<Controller>()->doubleInt = 3;
        } else {
            ASSERT_NE(s.world().findObjectOfType<timeController>(), nullptr);
            s.world().findObjectOfType<timeController>()->doubleInt = 3;
        }
        *m.live = 12;
        // The live score has gone from 5 to 12, yet the texts must hold 5 while the display is up.
        // The best holds at 5 too, although 12 would beat it.
        drive::seconds(s, 0.5);
        EXPECT_EQ(shown(s, "doubleTotal"), "3");
        EXPECT_EQ(shown(s, "ScoreText"), "5");
        EXPECT_EQ(shown(s, "finalScore"), "5");
        EXPECT_EQ(s.settings().getInt(m.bestKey), 5);

        // Hiding the display is enough to let the score catch up with the live counter. It shows
        // 12, not 15: the running total of 3 is not added by this step.
        drive::named(s, "doubleCanvas")->setActive(false);
        s.frame();
        EXPECT_EQ(shown(s, "ScoreText"), "12");
        EXPECT_EQ(s.settings().getInt(m.bestKey), 12);
    }
}

// ---- Pause and the flow buttons --------------------------------------------------------------

struct Flow : ::testing::Test {
    // Built anew for each test, so no test inherits a paused or finished game from another.
    app::Session s{inScene(1)};
    // Just after the opening: play has begun, and no fruit has had time to fall yet.
    void SetUp() override { drive::until(s, 6.5); }
    bool paused() { return active(s, "pauseCanvas"); }
};

TEST_F(Flow, PauseFreezesTheGameAndResumeGivesItBack) {
    ASSERT_TRUE(drive::tap(s, "pauseButton"));
    EXPECT_TRUE(paused());
    EXPECT_FLOAT_EQ(s.world().timeScale(), 0.0f);
    EXPECT_TRUE(globalValue::trailStopper);
    const double gameTime = s.world().time();
    drive::seconds(s, 1.0);
    // Exact equality is right here, since a scale of 0 adds nothing to the game clock.
    EXPECT_DOUBLE_EQ(s.world().time(), gameTime) << "nothing moves while paused";

    ASSERT_TRUE(drive::tap(s, "Resume"));
    EXPECT_FALSE(paused());
    EXPECT_FLOAT_EQ(s.world().timeScale(), 1.0f);
    EXPECT_FALSE(globalValue::trailStopper);
}

// A pause holds whatever writes the time scale while its screen is up (the launchers when they
// are switched on, a freeze's slow-down starting or ending, the game-over chain), and play
// resumes at the scale the game would have had.
TEST(Pause, HoldsAgainstEveryWriteOfTheTimeScaleAndResumesAtTheScaleTheGameWouldHave) {
    struct Case {
        const char* what;
        long pauseFrame;          // the frame in which the back key is released
        float before;             // the scale set just before the pause (as a freeze does)
        // A negative value marks no write, because 0 is itself a possible scale.
        float writtenWhilePaused; // < 0: nothing
        // The last scale the game asked for: writtenWhilePaused if there was a write, otherwise
        // before. A slow-down of 0.5 that ends during the pause gives 1.0.
        float resumesAt;
    };
    // Frame 361 is the frame in which the starter switches the launchers on (6 s at 60 fps).
    const Case cases[] = {
        {"in play", 400, 1.0f, -1.0f, 1.0f},
        {"in the frame the launchers are switched on", 361, 1.0f, -1.0f, 1.0f},
        {"one frame before the launchers", 360, 1.0f, -1.0f, 1.0f},
        {"during a slow-down", 400, 0.5f, -1.0f, 0.5f},
        {"a slow-down starts while paused", 400, 1.0f, 0.5f, 0.5f},
        {"a slow-down ends while paused", 400, 0.5f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::Session s(inScene(1));
        // Stops one frame short so that the single frame after back() is pauseFrame itself: for
        // 361, 360 frames run here and the key is handled in the next.
        s.run(c.pauseFrame - 1);
        s.world().setTimeScale(c.before);
        s.back();
        s.frame();
        ASSERT_TRUE(active(s, "pauseCanvas"));
        // Both baselines are read after the pausing frame, so whatever that frame itself threw or
        // added is not counted against the pause.
        const int thrown = s.world().counter("thrown.fruit");
        const double gameTime = s.world().time();
        drive::seconds(s, 1.0);
        // Written a second into the pause, as the game's own code would. The write must not lift
        // the scale from 0 now, but must decide the scale after Resume.
        if (c.writtenWhilePaused >= 0.0f) s.world().setTimeScale(c.writtenWhilePaused);
        drive::seconds(s, 4.0);
        EXPECT_FLOAT_EQ(s.world().timeScale(), 0.0f) << "nothing sets it above 0 while paused";
        EXPECT_DOUBLE_EQ(s.world().time(), gameTime) << "the game clock stood still";
        EXPECT_EQ(s.world().counter("thrown.fruit"), thrown) << "nothing thrown behind the screen";
        EXPECT_EQ(s.world().counter("endings.misses") + s.world().counter("endings.bomb"), 0);

        ASSERT_TRUE(drive::tap(s, "Resume"));
        EXPECT_FALSE(active(s, "pauseCanvas"));
        EXPECT_FLOAT_EQ(s.world().timeScale(), c.resumesAt);
        // In the rows that resume at 0.5, these 3 s are about 1.5 s of game time, still enough for
        // a throw.
        drive::seconds(s, 3.0);
        EXPECT_GT(s.world().counter("thrown.fruit"), thrown) << "play goes on after the resume";
    }
}

// Retry and Home from the pause screen and from the results screen, in each mode.
TEST(FlowButtons, RetryStartsTheSameModeAfreshAndHomeGoesToTheMenu) {
    struct Case {
        int scene;
        const char* button;
        bool fromResults;
        int loads; // the scene that comes up
    };
    for (Case c :
         {Case{1, "Retry", false, 1}, Case{2, "Retry", true, 2}, Case{3, "Retry", false, 3},
          Case{1, "Retry", true, 1}, Case{1, "Home", false, 0}, Case{3, "Home", true, 0}}) {
        SCOPED_TRACE(testing::Message()
                     << c.button << (c.fromResults ? " from the results" : " from pause")
                     << " in scene " << c.scene);
        app::Session s(inScene(c.scene));
        drive::until(s, 6.5);
        // A Ref turns false once its object is destroyed, where a raw pointer would dangle. It is
        // needed because Retry loads the scene already active, so the scene number alone cannot
        // show a reload.
        mv::Ref<mv::GameObject> oldHud(drive::named(s, "UIManager"));
        // All three counters get 7, so the text reads 7 in whichever mode runs, and the later
        // check shows that a retry clears the other modes' scores as well.
        for (const ModeCase& m : kModes)
            *m.live = 7;
        s.frame();
        ASSERT_EQ(shown(s, "ScoreText"), "7");
        if (c.fromResults) {
            // As the end-of-game chain leaves things.
            globalValue::gameIsOver = true;
            globalValue::trailStopper = true;
            downCol::invokeCancel = true;
            drive::named(s, "overCanvas")->setActive(true);
        } else {
            ASSERT_TRUE(drive::tap(s, "pauseButton"));
        }
        ASSERT_TRUE(drive::tap(s, c.button));
        s.frame();
        EXPECT_EQ(s.world().activeScene(), c.loads);
        EXPECT_FALSE(oldHud) << "the scene was loaded again";
        // Matters most for the rows from the pause screen, which leave with the scale at 0.
        EXPECT_FLOAT_EQ(s.world().timeScale(), 1.0f);
        EXPECT_FALSE(globalValue::trailStopper);
        // The remaining checks concern a new game and its play-scene objects, so the Home rows
        // stop here.
        if (c.loads == 0) continue;
        EXPECT_FALSE(globalValue::gameIsOver);
        EXPECT_FALSE(downCol::invokeCancel);
        for (const ModeCase& m : kModes)
            EXPECT_EQ(*m.live, 0);
        EXPECT_EQ(shown(s, "ScoreText"), "0");
        EXPECT_FALSE(active(s, "pauseCanvas"));
        EXPECT_FALSE(active(s, "overCanvas"));
        // Play had begun before the button was pressed, so a spawner that is off again means the
        // six-second opening has restarted.
        EXPECT_FALSE(active(s, names::kFruitSpawner)) << "a new opening";
        drive::seconds(s, 6.1);
        EXPECT_TRUE(active(s, names::kFruitSpawner));
    }
}

TEST_F(Flow, TheBackKeyPausesAndResumesDuringPlayButNotAfterTheEnd) {
    s.back();
    s.frame();
    EXPECT_TRUE(paused());
    EXPECT_FLOAT_EQ(s.world().timeScale(), 0.0f);

    // A frame without a new press: one press must toggle the pause once, not again on the
    // following frame.
    s.frame();
    EXPECT_TRUE(paused()) << "it stays paused";
    EXPECT_FLOAT_EQ(s.world().timeScale(), 0.0f);
    EXPECT_TRUE(globalValue::trailStopper);

    s.back();
    s.frame();
    EXPECT_FALSE(paused()) << "a second press closes the pause screen";
    EXPECT_FLOAT_EQ(s.world().timeScale(), 1.0f);
    EXPECT_FALSE(globalValue::trailStopper);

    ASSERT_TRUE(drive::tap(s, "pauseButton"));
    ASSERT_TRUE(drive::tap(s, "Resume"));
    // Set by hand with no results screen up, so it is this flag alone that must block the pause.
    globalValue::gameIsOver = true;
    s.back();
    s.frame();
    EXPECT_FALSE(paused()) << "after the game is over the back key does nothing";
    EXPECT_FLOAT_EQ(s.world().timeScale(), 1.0f);
    EXPECT_FALSE(globalValue::trailStopper);
    // The tap itself succeeds, as the button is still there to press; it is the pause that must
    // not follow.
    ASSERT_TRUE(drive::tap(s, "pauseButton"));
    EXPECT_FALSE(paused()) << "nor does the pause button";
}

} // namespace
