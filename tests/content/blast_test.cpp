// The bomb's blast as the player sees it: a flash of the whole view, a white-hot core in the
// fireball, shock rings, sparks and the shell's pieces flying out at once, smoke rolling up
// after them, a scorch on the board that outlasts the smoke, all gone before the blast object
// is; and none of it takes numbers from the game's random source, so a blast leaves the
// following throws as they were.

#include "content/content.h"
#include "engine/camera.h"
#include "engine/frame_builder.h"
#include "engine/render_frame.h"
#include "state/names.h"
#include "support/TestWorld.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct Seen {
    int discs = 0, rings = 0, bursts = 0, smoke = 0;
    int pieces = 0;         // dark chunks in front of the board
    int scorches = 0;       // dark marks on the board
    bool wholeView = false; // a flash over the whole view
    float smokeY = 0.0f;    // mean height of the visible smoke
};

float dark(const glm::vec4& c) {
    return std::max({c.r, c.g, c.b});
}

Seen look(mv::World& w) {
    mv::RenderFrame frame;
    mv::gatherFrame(w, frame);
    const mv::Camera* cam = w.mainCamera();
    const float halfH = cam->viewHalfHeight();
    const float halfW =
        halfH * static_cast<float>(w.screenWidth()) / static_cast<float>(w.screenHeight());
    Seen s;
    for (const mv::SpriteDraw& d : frame.sprites) {
        if (d.color.w <= 0.01f || glm::length(glm::vec3(d.model[0])) <= 0.0f) continue;
        const float z = d.model[3].z;
        switch (d.shape) {
        case mv::SpriteShape::Disc:
            ++s.discs;
            break;
        case mv::SpriteShape::Ring:
            ++s.rings;
            break;
        case mv::SpriteShape::Burst:
            ++s.bursts;
            break;
        case mv::SpriteShape::Smoke:
            ++s.smoke;
            s.smokeY += d.model[3].y;
            break;
        case mv::SpriteShape::Stain:
            if (dark(d.color) < 0.4f) ++(z > 29.0f ? s.scorches : s.pieces);
            break;
        case mv::SpriteShape::Square:
            s.wholeView =
                s.wholeView || (glm::length(glm::vec3(d.model[0])) > 2.0f * halfW + 2.0f &&
                                glm::length(glm::vec3(d.model[1])) > 2.0f * halfH + 2.0f &&
                                z < 10.0f && d.color.w > 0.5f);
            break;
        default:
            break;
        }
    }
    if (s.smoke) s.smokeY /= static_cast<float>(s.smoke);
    return s;
}

TEST(Blast, AFlashOfTheViewFireSparksAndShellThenRisingSmokeThenAScorchThenNothing) {
    TestWorld t(content::registry(), 1, 5);
    const glm::vec3 at(1.0f, -1.0f, 12.0f);
    Seen before = look(t.w());
    mv::Random untouched = t.w().random();
    const size_t objectsBefore = t.w().objectCount();
    mv::Ref<mv::GameObject> blast = t.w().create(paths::kExplode, at);
    EXPECT_EQ(t.w().random().next(), untouched.next()) << "the blast drew from the game's dice";

    t.frame();
    t.frame();
    Seen first = look(t.w());
    EXPECT_TRUE(first.wholeView) << "a flash of the whole view";
    t.until(t.w().realtime() + 0.1);
    Seen early = look(t.w());
    EXPECT_FALSE(early.wholeView) << "the flash is short";
    EXPECT_GE(early.discs - before.discs, 1) << "white-hot core";
    EXPECT_GE(early.rings - before.rings, 3) << "shock ring, glow ring and the dust on the wood";
    EXPECT_GE(early.bursts - before.bursts, 11) << "fireball and sparks";
    EXPECT_GE(early.pieces, 5) << "the shell's pieces";
    EXPECT_EQ(early.scorches, 1);

    t.until(t.w().realtime() + 0.7);
    Seen later = look(t.w());
    EXPECT_GE(later.smoke, 6);
    EXPECT_GT(later.smokeY, at.y + 0.5f) << "the smoke rises";
    EXPECT_EQ(later.rings - before.rings, 0) << "the rings are short";
    EXPECT_LE(later.bursts - before.bursts, 1) << "the sparks are out (the fireball dying)";

    t.until(t.w().realtime() + 1.6);
    Seen cleared = look(t.w());
    EXPECT_EQ(cleared.smoke, 0) << "the smoke has cleared";
    EXPECT_EQ(cleared.pieces, 0) << "the pieces have fallen away";
    EXPECT_EQ(cleared.scorches, 1) << "the scorch stays a while longer";
    // The brief parts go as they end: what stays is the blast, its smoke, fire, shock ring,
    // flash and scorch (a game's end can come while a blast is still there).
    EXPECT_EQ(t.w().objectCount() - objectsBefore, 14u);

    t.until(t.w().realtime() + 2.0); // 4.4 s in, before the blast object goes at 4.5
    ASSERT_TRUE(blast);
    EXPECT_EQ(look(t.w()).scorches, 0);
}

} // namespace
