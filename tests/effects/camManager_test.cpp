// The camera shakes for 1.5 s after a bomb is cut in Classic, then stands exactly where it
// stood; the pause screen freezes a shake, and a shake ends at once when its time is set
// below zero.

#include "effects/camManager.h"
#include "state/names.h"
#include "support/ClassicGame.h"

#include <gtest/gtest.h>

namespace {

struct Shake {
    ClassicGame g;
    camManager* cam = nullptr;
    mv::GameObject* camera = nullptr;
    const glm::vec3 home{0.0f, 0.0f, -10.0f};
    Shake() {
        g.begin();
        cam = g.world().findObjectOfType<camManager>();
        camera = g.world().find("Main Camera");
    }
    glm::vec3 at() { return camera->transform().localPosition(); }
};

TEST(camManager, ABombShakesTheCameraForOneAndAHalfSecondsThenPutsItBack) {
    Shake s;
    ASSERT_NE(s.cam, nullptr);
    EXPECT_EQ(s.at(), s.home);
    const double cut = s.g.cutAt(ClassicGame::spot(2), paths::kClassicBomb);
    EXPECT_FLOAT_EQ(s.cam->shakeDuration, 1.5f - 1.0f / 60.0f);

    // A new offset every frame, never beyond 0.7 from home.
    glm::vec3 last = s.at();
    int moves = 0;
    while (s.g.now() < cut + 1.45) {
        s.g.s.frame();
        EXPECT_LE(glm::length(s.at() - s.home), 0.7f + 1e-4f);
        moves += s.at() != last;
        last = s.at();
    }
    EXPECT_GT(moves, 80);
    s.g.runTo(cut + 1.5 + ClassicGame::kFrames2);
    EXPECT_EQ(s.at(), s.home);
    EXPECT_EQ(s.cam->shakeDuration, 0.0f);
}

TEST(camManager, APausedShakeWaitsForTheGameAndANegativeTimeEndsOne) {
    Shake s;
    s.g.ui()->pause();
    s.g.s.frame();
    s.cam->shakeDuration = 1.0f;
    s.g.s.run(60);
    EXPECT_EQ(s.at(), s.home) << "no shake under the pause screen";
    EXPECT_EQ(s.cam->shakeDuration, 1.0f);

    s.g.ui()->Resume();
    s.g.s.frame();
    EXPECT_NE(s.at(), s.home);
    s.g.s.run(10);
    // Frozen mid-shake by another pause: the camera stays where the last frame left it.
    s.g.ui()->pause();
    s.g.s.frame();
    const glm::vec3 frozen = s.at();
    const float left = s.cam->shakeDuration;
    s.g.s.run(30);
    EXPECT_EQ(s.at(), frozen);
    EXPECT_EQ(s.cam->shakeDuration, left);

    s.g.ui()->Resume();
    s.cam->shakeDuration = -1.0f;
    s.g.s.frame();
    EXPECT_EQ(s.at(), s.home);
    EXPECT_EQ(s.cam->shakeDuration, 0.0f);
}

} // namespace
