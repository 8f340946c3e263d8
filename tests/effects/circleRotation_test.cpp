// Decorations turn a fixed step each frame: a "border" about its own z axis only, anything else
// about all three axes. The Classic payout ring of stars is a border.

#include "content/content.h"
#include "effects/circleRotation.h"
#include "effects/lableup.h"
#include "state/names.h"
#include "support/TestWorld.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace {

TEST(circleRotation, ABorderTurnsAboutItsZAxisAndAnythingElseTumbles) {
    TestWorld t{content::registry(), 1};
    mv::GameObject* stars = t.w().find("starrs");
    ASSERT_EQ(stars, nullptr) << "hidden until a payout";
    mv::Ref<mv::GameObject> ring;
    mv::Ref<mv::GameObject> other;
    t.w().forEachObject([&](mv::GameObject& o) {
        if (o.name == "starrs") ring = mv::Ref<mv::GameObject>(&o);
    });
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->tag, tags::kBorder);
    ASSERT_NE(ring->getComponent<circleRotation>(), nullptr);
    t.w().build([&] {
        mv::GameObject* o = content::object(t.w(), "decoration");
        o->addComponent<circleRotation>();
        other = mv::Ref<mv::GameObject>(o);
    });
    ring->setActive(true);
    t.frames(60);

    // 60 frames: 90 degrees about z, the z axis itself unmoved.
    const glm::quat r = ring->transform().localRotation();
    EXPECT_NEAR(glm::degrees(glm::angle(r)), 60.0f * circleRotation::kBorderStep, 0.05f);
    const glm::vec3 z = r * glm::vec3(0, 0, 1);
    EXPECT_NEAR(z.z, 1.0f, 1e-5f);
    // The tumbling one has left all three axes.
    const glm::quat q = other->transform().localRotation();
    for (glm::vec3 axis : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)})
        EXPECT_LT(glm::dot(q * axis, axis), 0.99f);
}

TEST(lableup, SetsTheClockBackToNormalSpeed) {
    TestWorld t{content::registry(), 1};
    mv::Ref<lableup> l;
    t.w().build(
        [&] { l = mv::Ref<lableup>(content::object(t.w(), "l")->addComponent<lableup>()); });
    for (float scale : {0.0f, 0.5f}) {
        t.w().setTimeScale(scale);
        l->lableupp();
        EXPECT_EQ(t.w().timeScale(), 1.0f);
    }
}

} // namespace
