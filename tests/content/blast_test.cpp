// The bomb's blast as the player sees it: a flash, a shock ring and the fireball at once, smoke
// rolling up after them, all gone before the blast object is; and none of it takes numbers from
// the game's random source, so a blast leaves the following throws as they were.

#include "content/content.h"
#include "engine/frame_builder.h"
#include "engine/render_frame.h"
#include "state/names.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

struct Seen {
    int discs = 0, rings = 0, bursts = 0, smoke = 0;
    float smokeY = 0.0f; // mean height of the visible smoke
};

Seen look(mv::World& w) {
    mv::RenderFrame frame;
    mv::gatherFrame(w, frame);
    Seen s;
    for (const mv::SpriteDraw& d : frame.sprites) {
        if (d.color.w <= 0.01f || glm::length(glm::vec3(d.model[0])) <= 0.0f) continue;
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
        default:
            break;
        }
    }
    if (s.smoke) s.smokeY /= static_cast<float>(s.smoke);
    return s;
}

TEST(Blast, FlashRingAndFireThenRisingSmokeThenNothing) {
    TestWorld t(content::registry(), 1, 5);
    const glm::vec3 at(1.0f, -1.0f, 12.0f);
    Seen before = look(t.w());
    mv::Random untouched = t.w().random();
    t.w().create(paths::kExplode, at);
    EXPECT_EQ(t.w().random().next(), untouched.next()) << "the blast drew from the game's dice";

    t.until(t.w().realtime() + 0.1);
    Seen early = look(t.w());
    EXPECT_GE(early.discs - before.discs, 1) << "flash";
    EXPECT_GE(early.rings - before.rings, 2) << "shock ring and glow ring";
    EXPECT_GE(early.bursts - before.bursts, 1) << "fireball";

    t.until(t.w().realtime() + 0.7);
    Seen later = look(t.w());
    EXPECT_GE(later.smoke, 6);
    EXPECT_GT(later.smokeY, at.y + 0.5f) << "the smoke rises";
    EXPECT_EQ(later.rings - before.rings, 0) << "the rings are short";

    t.until(t.w().realtime() + 1.6);
    EXPECT_EQ(look(t.w()).smoke, 0) << "the smoke has cleared";
}

} // namespace
