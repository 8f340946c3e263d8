// The blade: pointer sampling, the invisible trail and the ray fan, through the Classic
// controller over a still target on the cuttable layer.

#include "blade/BladeController.h"
#include "engine/physics.h"
#include "state/globalValue.h"
#include "state/names.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

// The blade machinery alone: hits are only recorded.
class RecordingBlade final : public BladeController {
  public:
    // Static, so a value left by one test would leak into the next; SetUp clears it. bladeFrame
    // can also change it: the combo test sees it go false with no assignment of its own.
    static inline bool hitDetect = false;
    std::vector<mv::Ref<mv::GameObject>> hits;
    void onUpdate() override { bladeFrame(hitDetect); }
    // Leaves the target whole and in place, so later rays of the same fan still hit it and the
    // count can reach the full 80.
    void BlowObject(const mv::RaycastHit& hit) override {
        hits.emplace_back(&hit.collider->gameObject());
    }
};

struct BladeTest : ::testing::Test {
    TestWorld t;
    RecordingBlade* blade = nullptr;
    mv::GameObject* target = nullptr;
    mv::GameObject* pause = nullptr;

    void SetUp() override {
        t.w().build([&] {
            pause = t.w().createObject("pauseCanvas");
            pause->setActive(false);
            mv::GameObject* c = t.w().createObject("Controller");
            blade = c->addComponent<RecordingBlade>();
            RecordingBlade::hitDetect = false;
            blade->pauseCanvas = pause;
            // A still fruit-sized target in the middle of the view.
            target = content::object(t.w(), "Target", {0.0f, 0.0f, 20.0f});
            target->layer = kCuttableLayer;
            // Kinematic, so gravity can't pull the target off the point that onTarget() projects.
            target->addComponent<mv::RigidBody>()->setKinematicAtStart(true);
            target->addComponent<mv::SphereCollider>()->radius = 0.6f;
        });
        // One frame with no press puts the target into the physics world before a ray is cast. It
        // casts none itself, so rays() still reads zero when a test starts.
        t.frame();
    }
    // A running total for the world, never reset here: tests that look at a later stretch compare
    // it with a value taken before.
    int64_t rays() const { return t.world->counter("rays_cast"); }
    int64_t hits() const { return static_cast<int64_t>(blade->hits.size()); }
    glm::vec2 onTarget() { return t.screenOf({0.0f, 0.0f, 20.0f}); }
};

TEST_F(BladeTest, ATapCastsTheWholeFanThroughThePressPoint) {
    t.press(onTarget());
    t.frame();
    // Eight trail segments with ten rays each; the test with a raycastCount of one shows the
    // eight.
    EXPECT_EQ(rays(), 80);
    EXPECT_EQ(hits(), 80) << "every ray of the fan passes through the one point";
    EXPECT_EQ(&*blade->hits.front(), target);
    for (const glm::vec3& p : blade->trailPositions)
        EXPECT_NEAR(p.z, 0.0f, 1e-4f) << "depth 10 from the camera";
}

TEST_F(BladeTest, AfterAQuickReleaseTheTailCastsForAQuarterSecond) {
    t.press(onTarget());
    t.frame();
    t.release();
    // Starts at one for the press frame, which has already cast. The loop's 30 frames run well
    // past the expected 15, so a tail that went on too long would be counted too.
    int rayFrames = 1;
    int64_t last = rays();
    for (int i = 0; i < 30; ++i) {
        t.frame();
        if (rays() > last) ++rayFrames;
        last = rays();
    }
    // 0.75 at the press, less 1/60 a frame, cast while above 0.5.
    EXPECT_NEAR(rayFrames, 15, 1); // the last one sits on 0.5 within float rounding
    EXPECT_FALSE(blade->started);
}

TEST_F(BladeTest, NothingRunsWhilePausedOrAfterTheGameEnds) {
    t.press(onTarget());
    t.frame();
    float alpha = blade->trial_alpha;
    pause->setActive(true);
    int64_t before = rays();
    t.frames(30);
    EXPECT_EQ(rays(), before);
    // Exact equality holds because a paused frame must not touch the value at all.
    EXPECT_EQ(blade->trial_alpha, alpha) << "does not decay while paused";
    // The pointer is still held, so casting resumes without a new press.
    pause->setActive(false);
    t.frame();
    EXPECT_GT(rays(), before);
    globalValue::gameIsOver = true;
    before = rays();
    t.frames(5);
    EXPECT_EQ(rays(), before);
}

TEST_F(BladeTest, PointerOffScreenIsClampedToTheBorder) {
    struct Case {
        glm::vec2 in, out;
    };
    // Each case leaves the 1280 by 720 view across one border; the other coordinate must come
    // through unchanged. The limits are inclusive: 2000 becomes 1280, not 1279.
    const Case cases[] = {{{-50, 300}, {0, 300}},
                          {{2000, 300}, {1280, 300}},
                          {{640, -10}, {640, 0}},
                          {{640, 900}, {640, 720}}};
    for (const Case& c : cases) {
        t.press(c.in);
        t.frame();
        EXPECT_FLOAT_EQ(blade->sampledPointer().x, c.out.x);
        EXPECT_FLOAT_EQ(blade->sampledPointer().y, c.out.y);
        // Released between cases so that each one samples a fresh press.
        t.release();
        t.frame();
    }
}

TEST_F(BladeTest, OneRayPerSegmentWithARaycastCountOfOne) {
    blade->raycastCount = 1;
    t.press({100, 100});
    t.frame();
    EXPECT_EQ(rays(), 8);
}

TEST_F(BladeTest, AStrokeFillsTheTrailAndRestsCollapseIt) {
    t.press({100, 360});
    t.frame();
    // Twelve moves outnumber the ten trail points, so the whole trail is made of the stroke, from
    // x = 100 towards 580.
    for (int i = 1; i <= 12; ++i) {
        t.move({100.0f + 40.0f * static_cast<float>(i), 360.0f});
        t.frame();
    }
    // One point a frame while moving: the newest is the end of the last segment.
    glm::vec3 newest = blade->trailPositions[9];
    EXPECT_EQ(blade->trailPositions[8], newest);
    // The trail runs from the oldest point at index 0 to the newest at the end, so a stroke to the
    // right has x growing with the index.
    EXPECT_LT(blade->trailPositions[0].x, blade->trailPositions[7].x);
    // Thirty frames are half a second: about 15 pass before resting points start, and the 15 or so
    // left are enough to replace all ten.
    t.frames(30); // resting: points every frame after 0.25 s collapse the trail
    for (const glm::vec3& p : blade->trailPositions)
        EXPECT_NEAR(p.x, newest.x, 1e-4f);
}

TEST_F(BladeTest, TheComboWindowClosesOnReleaseOrAfterFortyFrames) {
    t.press({100, 100});
    t.frame();
    RecordingBlade::hitDetect = true; // as a cut opens it
    // Any value but zero would do; it makes the reset visible when the window closes.
    blade->comboInt = 2;
    // Frame 40 is still inside the window, and the next one closes it.
    t.frames(40);
    EXPECT_EQ(blade->timeCount, 40);
    EXPECT_TRUE(RecordingBlade::hitDetect);
    t.frame();
    EXPECT_FALSE(RecordingBlade::hitDetect);
    EXPECT_EQ(blade->comboInt, 0);

    RecordingBlade::hitDetect = true;
    blade->comboInt = 1;
    // Three frames are far short of forty, so only the release can close the window here.
    t.frames(3);
    t.release();
    t.frame();
    EXPECT_FALSE(RecordingBlade::hitDetect);
    EXPECT_EQ(blade->timeCount, 0);
}

} // namespace
