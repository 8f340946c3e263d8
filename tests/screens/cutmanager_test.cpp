// The visible blade trail: it jumps to the finger at depth -7, takes one of the five colours at
// each touch, stands still while stopped, and swishes only while it is long.

#include "app/Session.h"
#include "art/sound_bank.h"
#include "content/play_ui.h"
#include "engine/camera.h"
#include "engine/render.h"
#include "screens/cutmanager.h"
#include "state/globalValue.h"
#include "state/names.h"
#include "support/SessionDriver.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

namespace {

// Held as a set so the colours seen can be compared with it whole: a missing colour and a foreign
// one both fail.
const std::set<std::string> kFive(std::begin(names::kTrailMaterials),
                                  std::end(names::kTrailMaterials));

// A Classic scene before play begins; the trail follows the finger from the first frame.
struct Trail : ::testing::Test {
    app::Session s{[] {
        app::SessionDesc d;
        d.scene = 1;
        return d;
    }()};
    mv::GameObject* cutter = nullptr;
    mv::TrailRenderer* trail = nullptr;
    // The frame comes first so that the scene has run once before the cutter is looked up. A
    // failed assertion here keeps the test body from using a null cutter.
    void SetUp() override {
        s.frame();
        cutter = drive::named(s, "Cutter");
        ASSERT_NE(cutter, nullptr);
        trail = cutter->getComponent<mv::TrailRenderer>();
    }
    std::string colour() const { return std::string(trail->material().name); }
    // A point of the screen's left part, clear of every button of the HUD and the pause screen.
    static glm::vec2 clear(int i) {
        // Spreads touches without randomness: x stays within 60 to 319 and y within 120 to 559 for
        // any i from 0 up. For i = 3, 111 and 159 are below both limits, giving (171, 279).
        return {60.0f + static_cast<float>((i * 37) % 260),
                120.0f + static_cast<float>((i * 53) % 440)};
    }
};

TEST_F(Trail, EachTouchTakesOneOfTheFiveColoursAndADragKeepsIt) {
    std::set<std::string> seen;
    // Sixty touches make a missed colour very unlikely: with even, independent picks the chance of
    // missing any of five is below one in 100,000.
    for (int i = 0; i < 60; ++i) {
        glm::vec2 p = clear(i);
        s.press(p.x, p.y);
        s.frame();
        const std::string picked = colour();
        EXPECT_TRUE(kFive.count(picked)) << picked;
        seen.insert(picked);
        for (int k = 1; k <= 5; ++k) {
            s.move(p.x + 20.0f * static_cast<float>(k), p.y);
            s.frame();
        }
        EXPECT_EQ(colour(), picked) << "the colour changes only at a touch";
        s.release(p.x + 100.0f, p.y);
        s.frame();
    }
    EXPECT_EQ(seen, kFive) << "every colour comes up";
}

TEST(TrailFollower, KeepsTheScreenAwakeEveryFrameInEveryScene) {
    for (int scene = 0; scene <= 3; ++scene) {
        SCOPED_TRACE(scene);
        // A fresh session per scene, with the counter declared before it so the callback's
        // reference stays good for the session's whole life. Exactly 30 also rules out a call
        // while the session is being built.
        int calls = 0;
        app::SessionDesc d;
        d.scene = scene;
        d.keepAwake = [&calls] { ++calls; };
        app::Session s(std::move(d));
        s.run(30);
        EXPECT_EQ(calls, 30);
    }
}

TEST_F(Trail, ATouchThatDoesNotMoveCastsOneRayAtMost) {
    auto* follower = cutter->getComponent<cutmanager>();
    const glm::vec2 p = clear(3);
    // Rays are compared with this starting count, because frames have already run in SetUp.
    int before = follower->raysCast();
    s.press(p.x, p.y);
    s.frame();
    EXPECT_EQ(follower->raysCast(), before + 1) << "the jump to the finger";
    drive::seconds(s, 0.5);
    EXPECT_EQ(follower->raysCast(), before + 1) << "a still finger casts nothing";
    s.release(p.x, p.y);
    s.frame();
    s.press(p.x, p.y); // the very same place: no move, no ray
    s.frame();
    EXPECT_EQ(follower->raysCast(), before + 1);
    // Ten moves in ten frames add ten rays to the one from the first touch, hence before + 11.
    for (int k = 1; k <= 10; ++k) {
        s.move(p.x + 5.0f * static_cast<float>(k), p.y);
        s.frame();
    }
    EXPECT_EQ(follower->raysCast(), before + 11) << "one a frame while it moves";
}

TEST_F(Trail, WhileStoppedTheTrailNeitherFollowsNorChangesColour) {
    // The order of the cases matters. The first leaves the pause screen up, which is where the
    // second finds its Resume button; it then sets the stopper directly, so the trail is held with
    // no pause screen involved.
    for (bool byPause : {true, false}) {
        SCOPED_TRACE(byPause ? "paused" : "stopped by the end of a game");
        if (byPause) {
            ASSERT_TRUE(drive::tap(s, "pauseButton"));
        } else {
            ASSERT_TRUE(drive::tap(s, "Resume"));
            globalValue::trailStopper = true;
        }
        const glm::vec3 at = cutter->transform().position();
        const std::string was = colour();
        for (int i = 0; i < 20; ++i) {
            glm::vec2 p = clear(i);
            s.press(p.x, p.y);
            s.frame();
            s.move(p.x + 40.0f, p.y + 40.0f);
            s.frame();
            s.release(p.x + 40.0f, p.y + 40.0f);
            s.frame();
            // Compared exactly, without a tolerance, because a stopped trail must not be written
            // to at all.
            ASSERT_EQ(cutter->transform().position(), at);
            ASSERT_EQ(colour(), was);
        }
    }
}

// ---- The swish --------------------------------------------------------------------------------

// The play scene's screens over swishes of 1 s, so that a cut-short swish shows.
struct Swish : ::testing::Test {
    AudibleWorld t{1};
    content::PlayUi ui;
    mv::TrailRenderer* trail = nullptr;
    mv::AudioSource* source = nullptr;
    glm::vec2 finger{200.0f, 360.0f};

    // The swish clips get their length before the screens are built. The finger is then pressed
    // and held, so each test begins with a touch already under way.
    void SetUp() override {
        for (const char* name : mv::clips::kSwish)
            t.clip(name, 1.0f);
        t.w().build([&] { ui = content::buildPlayUi(t.w()); });
        trail = ui.cutter->getComponent<mv::TrailRenderer>();
        source = ui.cutter->getComponent<mv::AudioSource>();
        t.frame();
        t.press(finger);
        t.frame();
    }
    int swishes() const { return t.audio.started("swish"); }
    // The latest swish voice, by index: the voice list grows.
    size_t last() const {
        // Walks from the newest voice back. Testing before the decrement keeps the unsigned index
        // from wrapping, and an empty list goes straight to the throw. For three voices it looks
        // at 2, 1, 0.
        for (size_t i = t.audio.voices.size(); i-- > 0;)
            if (t.audio.voices[i].clip.starts_with("swish")) return i;
        throw std::logic_error("no swish");
    }
    const TrackingAudio::Voice& voice(size_t i) const { return t.audio.voices[i]; }
    // One frame of a drag across the screen, about 0.17 world units a frame.
    void drag() {
        // The position carries over between calls. From 200, 75 steps reach 1100, and the next one
        // jumps back to 200, so a drag can last any number of frames without leaving the screen.
        finger.x += 12.0f;
        if (finger.x > 1100.0f) finger.x = 200.0f;
        t.move(finger);
        t.frame();
    }
};

TEST_F(Swish, StartsOnlyOnceTheTrailHasSevenPointsAndRepeatsWhileItStaysLong) {
    // A still finger leaves a one-point trail: silence.
    t.frames(60);
    EXPECT_EQ(swishes(), 0);
    EXPECT_LT(trail->positionCount(), 7);

    bool reachedSeven = false;
    for (int i = 0; i < 30 && swishes() == 0; ++i) {
        // Read before the frame runs, since drag() may add a point. The swish must start in the
        // very frame that begins with seven or more; if such a frame passes in silence,
        // reachedSeven is set and a later start fails as late.
        const int points = trail->positionCount(); // as the follower sees it this frame
        drag();
        if (swishes() > 0) {
            EXPECT_GE(points, 7) << "started with a short trail";
            EXPECT_FALSE(reachedSeven) << "started late";
        }
        reachedSeven = reachedSeven || points >= 7;
    }
    ASSERT_EQ(swishes(), 1);

    // A long drag: a new swish as each one ends, never two at once, whatever the music switch.
    globalValue::isMusic = false;
    // Runs long enough for several one-second swishes in a row, so that the spacing between starts
    // can be checked on at least two pairs.
    while (t.w().realtime() < 5.0)
        drag();
    EXPECT_TRUE(voice(last()).audible(t.audio.now)) << "the swish is not muted with the music";
    // Pointers into the voice list are fine from here on because no more frames run, so the list
    // no longer grows.
    std::vector<const TrackingAudio::Voice*> all;
    for (const TrackingAudio::Voice& v : t.audio.voices)
        if (v.clip.starts_with("swish")) all.push_back(&v);
    ASSERT_GE(all.size(), 3u);
    for (size_t i = 1; i < all.size(); ++i) {
        // Each start must come 1 s after the one before, give or take rounding, and at most two
        // frames of 1/60 s later: between 1.0 and about 1.033 s.
        EXPECT_GE(all[i]->started, all[i - 1]->started + 1.0 - 1e-6) << "overlapped";
        EXPECT_LE(all[i]->started, all[i - 1]->started + 1.0 + 2.0 / 60.0)
            << "a gap in a long drag";
    }
}

// Each way the trail gets short cuts the playing swish off.
TEST_F(Swish, APlayingSwishLosesItsClipWhenTheTrailGetsShort) {
    // stop is a plain function pointer, so its lambdas capture nothing and receive the fixture as
    // an argument. fingerMoves keeps the drag going in the last case, where the stopper alone must
    // shorten the trail.
    struct Case {
        const char* how;
        void (*stop)(Swish&);
        bool fingerMoves;
    };
    const Case cases[] = {
        {"the finger stops", [](Swish&) {}, false},
        {"the finger lifts", [](Swish& f) { f.t.release(); }, false},
        {"the trail is stopped", [](Swish&) { globalValue::trailStopper = true; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The cases share one world, so each undoes the one before: the stopper is cleared and the
        // finger put down again after a lift.
        globalValue::trailStopper = false;
        t.press(finger);
        for (int i = 0; i < 40 && !source->isPlaying(); ++i)
            drag();
        ASSERT_TRUE(source->isPlaying());
        // The voice and the time are noted before the stop, as the source may have let go of its
        // clip by the time they are checked.
        const size_t v = last();
        const double cutFrom = t.w().realtime();
        c.stop(*this);
        for (int i = 0; i < 30; ++i)
            c.fingerMoves ? drag() : t.frame();
        EXPECT_TRUE(voice(v).stopped());
        // The swish began just before cutFrom and would last 1 s, so a stop within 0.3 s can only
        // be a cut.
        EXPECT_LT(voice(v).stoppedAt - cutFrom, 0.3) << "well before its 1 s end";
        EXPECT_EQ(source->clip(), nullptr);
        EXPECT_LT(trail->positionCount(), 7);
        // Another second or so shows that the short trail does not start a new swish.
        t.frames(60);
        EXPECT_FALSE(source->isPlaying());
    }
}

TEST_F(Swish, NothingAboutTheSwishChangesWhileThePauseScreenIsUp) {
    for (int i = 0; i < 40 && swishes() == 0; ++i)
        drag();
    ASSERT_EQ(swishes(), 1);
    const size_t v = last();
    const mv::AudioClip* clip = source->clip();
    // The key is handled in the same frame as the drag, while the trail is still long. Its length
    // is then frozen at seven or more, so the silence that follows comes from the pause and not
    // from a short trail.
    t.input.backReleased = true; // pauses, the finger still down
    drag();
    ASSERT_TRUE(ui.pauseCanvas->activeInHierarchy());
    ASSERT_GE(trail->positionCount(), 7) << "a paused trail does not age";
    // Long enough for the 1 s swish to run out by itself, which is why the voice must not count as
    // stopped and the source must still hold the same clip.
    for (int i = 0; i < 180; ++i)
        drag();
    EXPECT_EQ(swishes(), 1) << "no new swish once the first has ended";
    EXPECT_FALSE(voice(v).stopped()) << "and the first was not cut off";
    EXPECT_EQ(source->clip(), clip);
}

// Over the bare play screens: nothing there puts the camera back.
struct Depth : Swish {};

TEST_F(Depth, TheTrailSitsAtDepthSevenUnderTheFingerWhateverTheCameraDepth) {
    // SetUp left the finger down; lifting it makes every press below a new touch that has to jump
    // to its point.
    t.release();
    t.frame();
    mv::GameObject* camera = t.w().find("Main Camera");
    mv::GameObject* cutter = ui.cutter;
    mv::Camera* cam = camera->getComponent<mv::Camera>();
    const glm::vec2 points[] = {
        {640.0f, 360.0f}, {0.0f, 0.0f}, {1279.0f, 719.0f}, {200.0f, 650.0f}};
    // The camera moves while the expected depth stays at -7, so a depth worked out relative to the
    // camera would fail for at least two of these values.
    for (float camZ : {-10.0f, -3.0f, -40.0f}) {
        camera->transform().setLocalPosition({0.0f, 0.0f, camZ});
        for (glm::vec2 p : points) {
            SCOPED_TRACE(testing::Message()
                         << "camera z " << camZ << ", pixel " << p.x << "," << p.y);
            t.press(p);
            t.frame();
            glm::vec3 at = cutter->transform().position();
            // Only x and y of this point are compared, with a small tolerance for the conversion;
            // the depth is checked on its own.
            glm::vec3 finger = cam->screenToWorld({p.x, p.y, 0.0f});
            EXPECT_FLOAT_EQ(at.z, -7.0f);
            EXPECT_NEAR(at.x, finger.x, 1e-4f);
            EXPECT_NEAR(at.y, finger.y, 1e-4f);
            t.release();
            t.frame();
            // Exact equality: neither the release nor the frame after it may move the trail.
            EXPECT_EQ(cutter->transform().position(), at) << "stays where it was released";
        }
    }
}

} // namespace
