// World transforms are kept between reads: every change above an object must still reach it.

#include "backends/bullet/bullet_physics.h"
#include "engine/world.h"

#include <cmath>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

// The world pose computed from scratch through the chain of parents.
glm::mat4 chain(const mv::Transform& t) {
    // The matrices apply from right to left: scale first, then rotation, then translation. Another
    // order would give a different pose once a parent is turned or scaled.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), t.localPosition()) *
                  glm::mat4_cast(t.localRotation()) * glm::scale(glm::mat4(1.0f), t.localScale());
    // The parent's matrix goes on the left, so the recursion ends at the root, whose local pose is
    // its world pose.
    return t.parent() ? chain(t.parent()->transform()) * m : m;
}

void expectNear(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(TransformCache, EveryChangeAboveAnObjectReachesItsWorldPose) {
    mv::WorldDesc d;
    d.physics = mv::makeBulletPhysics();
    mv::World world(std::move(d));
    mv::GameObject* top = world.createObject("top");
    mv::GameObject* mid = world.createObject("mid");
    mv::GameObject* leaf = world.createObject("leaf");
    mv::GameObject* other = world.createObject("other");
    mid->transform().setParent(top);
    leaf->transform().setParent(mid);
    // The leaf sits off its parent's origin, so turning or scaling an ancestor moves it. At the
    // origin those changes would not show in its position.
    leaf->transform().setLocalPosition({1, 0, 0});
    mid->transform().setLocalPosition({0, 2, 0});
    other->transform().setLocalPosition({0, 0, 5});

    // Each step changes one link and reads the leaf (which caches the chain) before the next.
    const std::function<void()> changes[] = {
        [] {},
        [&] {
            top->transform().setLocalPosition({3, 0, 0});
        },
        [&] { top->transform().setLocalRotation(glm::angleAxis(1.0f, glm::vec3(0, 0, 1))); },
        [&] {
            mid->transform().setLocalScale({2, 2, 2});
        },
        [&] {
            top->transform().setPosition({-1, -1, 0});
        },
        [&] { mid->transform().setRotation(glm::angleAxis(0.5f, glm::vec3(1, 0, 0))); },
        [&] { mid->transform().setParent(other); },
        [&] {
            other->transform().translate({0, 1, 0});
        },
        [&] { mid->transform().setParent(nullptr); },
        [&] { leaf->transform().setLocalRotation(glm::angleAxis(2.0f, glm::vec3(0, 1, 0))); },
    };
    int step = 0;
    // The steps build on each other and nothing is reset between them; the trace number counts
    // from 0, the step that changes nothing.
    for (const auto& change : changes) {
        change();
        const mv::Transform& t = leaf->transform();
        SCOPED_TRACE(step++);
        expectNear(t.position(), glm::vec3(chain(t)[3]));
        glm::quat q = t.localRotation();
        // Walking upwards, each parent's rotation is multiplied on from the left, the same order
        // as in chain.
        for (const mv::GameObject* p = t.parent(); p; p = p->transform().parent())
            q = p->transform().localRotation() * q;
        // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
        EXPECT_NEAR(std::fabs(glm::dot(t.rotation(), q)), 1.0f, 1e-5f);
        // Comparing the four columns also covers scale and axes, which the position alone would
        // miss.
        const glm::mat4 m = t.localToWorld(), expected = chain(t);
        for (int c = 0; c < 4; ++c)
            expectNear(glm::vec3(m[c]), glm::vec3(expected[c]));
    }
}

} // namespace
