/*
 * Checks the Bullet physics backend through the engine's interface, comparing motion, trigger
 * enters and ray hits with values worked out by hand. A force or torque waits for the next step,
 * acts for that step and is gone; a kinematic or switched-off body drops it. A step also returns
 * the triggers newly entered, while a ray cast sees a moved body at once, without a step between.
 * Ids of destroyed bodies must stay harmless even when their slot is taken again. The last test
 * runs one scene twice and compares the numbers bit for bit.
 */
#include "backends/bullet/bullet_physics.h"
#include "engine/physics_backend.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string_view>

namespace {

using mv::BodyDesc;
using mv::BodyId;
using mv::ShapeKind;

// Fifty steps make one second, which the step counts below rely on.
constexpr float kStep = 0.02f;
// Bit n of a ray's mask selects layer n, so this one matches the layer 10 that the sphere helper
// gives its bodies.
constexpr uint32_t kFruitMask = 1u << 10;
const glm::vec3 kForward{0.0f, 0.0f, 1.0f};

// GoogleTest builds a new fixture for each test, so each starts with an empty world and with ids
// handed out from the beginning. The helpers leave the remaining BodyDesc fields, mass among them,
// at their defaults.
class BulletPhysicsTest : public ::testing::Test {
  protected:
    BodyId sphere(glm::vec3 position, float radius = 0.5f, bool dynamic = true) {
        return physics->create({.shape = {.kind = ShapeKind::Sphere, .radius = radius},
                                .position = position,
                                .dynamic = dynamic,
                                .layer = 10});
    }
    // A trigger here is a non-dynamic box, so gravity leaves it where it was put. It keeps the
    // default layer, so rays cast with kFruitMask pass it by.
    BodyId trigger(glm::vec3 position, glm::vec3 halfExtents) {
        return physics->create({.shape = {.kind = ShapeKind::Box, .halfExtents = halfExtents},
                                .position = position,
                                .dynamic = false,
                                .trigger = true});
    }
    glm::vec3 position(BodyId id) const {
        glm::vec3 p;
        glm::quat q;
        physics->getPose(id, p, q);
        return p;
    }
    // Steps the world and adds up the enters each step reports. Leaving a trigger is not reported,
    // so a count of 0 can mean either still inside or outside.
    size_t entersOver(int steps) {
        size_t total = 0;
        for (int i = 0; i < steps; ++i)
            total += physics->step(kStep).size();
        return total;
    }

    std::unique_ptr<mv::PhysicsBackend> physics = mv::makeBulletPhysics();
};

// --- forces and torques ----------------------------------------------------------------------

TEST_F(BulletPhysicsTest, ForceChangesVelocityByForceTimesStepOverMassForOneStepOnly) {
    struct Case {
        float mass;
        glm::vec3 force;
    };
    const Case cases[] = {
        {1.0f, {0.0f, 0.0f, 0.0f}},      {1.0f, {0.0f, 630.0f, 0.0f}},
        {1.0f, {-120.0f, 400.0f, 0.0f}}, {0.25f, {10.0f, 0.0f, -5.0f}},
        {3.5f, {0.0f, 500.0f, 70.0f}},   {12.0f, {-300.0f, 1000.0f, 42.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mass " << c.mass << " force " << c.force.x << ","
                                        << c.force.y << "," << c.force.z);
        BodyId id = physics->create({.mass = c.mass});
        const glm::vec3 v0{1.0f, 2.0f, 3.0f};
        physics->setVelocity(id, v0);
        physics->addForce(id, c.force);
        physics->step(kStep);
        // Force times step over mass, plus one step of gravity whatever the mass. For mass 1 and
        // force 630 upwards, y goes from 2 to 2 + 12.6 - 0.1962 = 14.4038.
        const glm::vec3 expected = v0 + c.force * kStep / c.mass + glm::vec3(0, -9.81f * kStep, 0);
        const glm::vec3 v1 = physics->velocity(id);
        // The tolerance grows with the expected value, because float rounding does too.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(v1[k], expected[k], 1e-4f * (1 + std::abs(expected[k])));

        // Next step: gravity only, the force is gone.
        physics->step(kStep);
        const glm::vec3 v2 = physics->velocity(id);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(v2[k], v1[k] + (k == 1 ? -9.81f * kStep : 0.0f),
                        1e-4f * (1 + std::abs(v1[k])));
        // Each case ends with an empty world, so the next body is stepped alone.
        physics->destroy(id);
    }
}

TEST_F(BulletPhysicsTest, BodyMovesByItsVelocityAndFallsUnderGravity) {
    BodyId id = sphere({0, 0, 0});
    physics->setVelocity(id, {2.0f, 10.0f, 0.0f});
    for (int i = 0; i < 50; ++i)
        physics->step(kStep); // one second
    // After 50 steps the height is 10 - 4.905 - 0.0981 = 4.9969. The last term comes from updating
    // the velocity before the position, and it is far larger than the tolerance, so the order of
    // integration is tested too.
    const glm::vec3 p = position(id);
    EXPECT_NEAR(p.x, 2.0f, 1e-3f);
    // Semi-implicit Euler: y = 10 t - g t^2 / 2 - g t dt / 2.
    EXPECT_NEAR(p.y, 10.0f - 9.81f * 0.5f - 9.81f * 0.5f * kStep, 1e-3f);
}

TEST_F(BulletPhysicsTest, TorqueChangesSpinByInverseInertiaAndSpinIsCappedAtSeven) {
    // Solid sphere: I = 2/5 m r^2 = 0.1 for m = 1, r = 0.5.
    BodyId id = sphere({0, 0, 0});
    // One step of 0.02 s divided by an inertia of 0.1 scales the torque by 0.2, giving a spin of
    // (0.2, -0.4, 0.6).
    physics->addTorque(id, {1.0f, -2.0f, 3.0f});
    physics->step(kStep);
    const glm::vec3 w = physics->angularVelocity(id);
    EXPECT_NEAR(w.x, 0.2f, 1e-5f);
    EXPECT_NEAR(w.y, -0.4f, 1e-5f);
    EXPECT_NEAR(w.z, 0.6f, 1e-5f);

    // The spin is kept without torque, and a large torque saturates at 7 rad/s.
    physics->step(kStep);
    EXPECT_NEAR(glm::length(physics->angularVelocity(id)), glm::length(w), 1e-5f);
    // Uncapped, this would add 500 x 0.02 / 0.1 = 100 rad/s about z. The cap must shorten the spin
    // without changing its direction, so nearly all of the 7 lies on z.
    physics->addTorque(id, {0.0f, 0.0f, 500.0f});
    physics->step(kStep);
    const glm::vec3 capped = physics->angularVelocity(id);
    EXPECT_NEAR(glm::length(capped), 7.0f, 1e-4f);
    EXPECT_GT(capped.z, 6.9f);
}

TEST_F(BulletPhysicsTest, TorqueActsThroughTheInertiaOfTheCurrentOrientation) {
    // A capsule turned by its own spin answers a torque like one created in that orientation.
    const BodyDesc capsule = {.shape = {.kind = ShapeKind::Capsule, .radius = 0.3f, .height = 2}};
    // A capsule, unlike a sphere, has different inertia along and across its axis, so using the
    // inertia of the starting orientation would give a different spin after it has turned.
    BodyId spun = physics->create(capsule);
    physics->addTorque(spun, {20.0f, 10.0f, 60.0f});
    for (int i = 0; i < 20; ++i)
        physics->step(kStep);
    physics->setKinematic(spun, true); // and back: at rest, where the spin left it
    physics->setKinematic(spun, false);
    glm::vec3 p;
    glm::quat q;
    physics->getPose(spun, p, q);
    // The scalar part is the cosine of half the angle, so below 0.9 the body has turned by more
    // than about 52 degrees. Without this the comparison could pass on a body that had hardly
    // moved.
    ASSERT_LT(std::abs(q.w), 0.9f); // it did turn

    BodyDesc placed = capsule;
    placed.position = p;
    placed.rotation = q;
    // The twin lies exactly on top of the first body, which is possible because bodies do not push
    // each other.
    BodyId twin = physics->create(placed);
    for (BodyId id : {spun, twin})
        physics->addTorque(id, {1.0f, -0.5f, 0.25f});
    physics->step(kStep);
    EXPECT_NEAR(glm::length(physics->angularVelocity(spun) - physics->angularVelocity(twin)), 0.0f,
                1e-4f);
    // Makes sure the torque had an effect, since two bodies at rest would also agree.
    EXPECT_GT(glm::length(physics->angularVelocity(twin)), 0.05f);
}

TEST_F(BulletPhysicsTest, KinematicBodyHoldsItsPlaceAndIsReleasedAtRest) {
    BodyId id = sphere({1, 2, 3});
    physics->setVelocity(id, {0, 8, 0});
    physics->step(kStep);
    physics->setKinematic(id, true);
    // Taken after the body has moved one step, so holding means staying where it was stopped and
    // not going back to where it was created.
    const glm::vec3 held = position(id);
    physics->addForce(id, {0, 1000, 0});
    physics->addTorque(id, {0, 0, 100});
    for (int i = 0; i < 25; ++i)
        physics->step(kStep);
    // Compared exactly: a held body must not drift at all, even with a force and a torque waiting.
    EXPECT_EQ(position(id), held);
    EXPECT_EQ(physics->angularVelocity(id), glm::vec3(0.0f));

    physics->setKinematic(id, false);
    EXPECT_EQ(physics->velocity(id), glm::vec3(0.0f));
    EXPECT_EQ(physics->angularVelocity(id), glm::vec3(0.0f));
    physics->step(kStep);
    // Only gravity acts: the force added while kinematic was dropped.
    EXPECT_NEAR(physics->velocity(id).y, -9.81f * kStep, 1e-5f);
    // The body must not bring back its old motion on release, and the wait as a kinematic body
    // must not build up fall speed: a single step of gravity is all it has.
    EXPECT_EQ(physics->velocity(id).x, 0.0f);
}

TEST_F(BulletPhysicsTest, BodyCreatedKinematicFallsOnceReleased) {
    // Made kinematic from the start, so the mass it needs for falling has to be in place although
    // it was not movable at creation.
    BodyId id = physics->create({.kinematic = true});
    for (int i = 0; i < 10; ++i)
        physics->step(kStep);
    EXPECT_EQ(position(id), glm::vec3(0.0f));
    physics->setKinematic(id, false);
    physics->step(kStep);
    EXPECT_NEAR(physics->velocity(id).y, -9.81f * kStep, 1e-5f);
}

TEST_F(BulletPhysicsTest, BodiesPassThroughEachOtherAndThroughStaticColliders) {
    BodyId wall = physics->create({.shape = {.kind = ShapeKind::Box, .halfExtents = {5, 0.5f, 5}},
                                   .position = {0, -1, 0},
                                   .dynamic = false});
    BodyId a = sphere({0, 0, 0});
    BodyId b = sphere({0.2f, 0, 0});
    // The expected height after these steps is -4.905 - 0.0981 = -5.0031, well below the wall,
    // whose underside is at -1.5.
    for (int i = 0; i < 50; ++i)
        physics->step(kStep);
    // Free fall for 1 s from overlapping starts, straight through the wall below.
    EXPECT_NEAR(position(a).y, -9.81f * 0.5f - 9.81f * 0.5f * kStep, 1e-3f);
    // Exact equality, because any contact response between the overlapping spheres would push them
    // apart; x staying at 0.2 shows the same sideways.
    EXPECT_EQ(position(a).y, position(b).y);
    EXPECT_EQ(position(b).x, 0.2f);
    EXPECT_EQ(position(wall), glm::vec3(0, -1, 0));
}

// --- triggers --------------------------------------------------------------------------------

TEST_F(BulletPhysicsTest, FallingBodyEntersTriggerOnceWithBothUsers) {
    // Only the addresses of these two matter: user is handed back in the event as the same
    // pointer, which is how a caller finds its own object again.
    int triggerTag = 0, fruitTag = 0;
    BodyId volume = physics->create({.shape = {.kind = ShapeKind::Box, .halfExtents = {10, 1, 10}},
                                     .position = {0, -10, 0},
                                     .dynamic = false,
                                     .trigger = true,
                                     .user = &triggerTag});
    BodyId fruit =
        physics->create({.shape = {.kind = ShapeKind::Capsule, .radius = 0.4f, .height = 1.2f},
                         .position = {0, -6, 0},
                         .user = &fruitTag});
    std::vector<mv::TriggerEnter> seen;
    // Three seconds of falling. The volume spans y from -11 to -9, so the capsule passes right
    // through it, spending several steps inside and still giving one event.
    for (int i = 0; i < 150; ++i)
        for (const mv::TriggerEnter& e : physics->step(kStep))
            seen.push_back(e);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].trigger, volume);
    EXPECT_EQ(seen[0].other, fruit);
    EXPECT_EQ(seen[0].triggerUser, &triggerTag);
    EXPECT_EQ(seen[0].otherUser, &fruitTag);
    EXPECT_LT(position(fruit).y, -11.0f); // it fell on through: triggers push nothing
}

TEST_F(BulletPhysicsTest, EverySpinningFruitOfAThrowEntersTheMissVolumeOnce) {
    BodyId volume = physics->create({.shape = {.kind = ShapeKind::Box, .halfExtents = {30, 1, 30}},
                                     .position = {0, -9, 20},
                                     .dynamic = false,
                                     .trigger = true});
    std::vector<BodyId> fruit;
    // Speeds, sizes and turns differ from fruit to fruit. The upward speeds run from 8 to 12.64
    // m/s, so each one rises first and comes down through the volume at its own time.
    for (int i = 0; i < 30; ++i) {
        const float f = static_cast<float>(i);
        BodyId id = physics->create(
            {.shape = {.kind = ShapeKind::Capsule, .radius = 0.3f + 0.01f * f, .height = 1.4f},
             .position = {-6.5f + 0.45f * f, -6, 10 + 0.66f * f},
             .rotation = glm::angleAxis(0.2f * f, glm::normalize(glm::vec3(1, f, 2))),
             .layer = 10});
        physics->addForce(id, {10.0f * (15 - f), 400 + 8 * f, 0});
        physics->addTorque(id, {f, 5 - f, 2});
        fruit.push_back(id);
    }
    std::vector<int> enters(30, 0);
    for (int s = 0; s < 300; ++s) {
        for (const mv::TriggerEnter& e : physics->step(kStep)) {
            ASSERT_EQ(e.trigger, volume);
            // The fruit were created one after another in a world where no slot had been freed, so
            // their indices are consecutive and the difference is the position in the list.
            ++enters[e.other.index - fruit[0].index];
        }
    }
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(enters[i], 1) << "fruit " << i;
        EXPECT_LT(position(fruit[i]).y, -20.0f);
    }
}

TEST_F(BulletPhysicsTest, TriggerReportsOnceWhileOverlappingAndAgainAfterLeaving) {
    BodyId volume = trigger({0, 0, 0}, {1, 1, 1});
    // Kinematic, so it stays exactly where setPose puts it and gravity does not carry it through
    // the volume.
    BodyId body = physics->create({.position = {5, 0, 0}, .kinematic = true});

    EXPECT_EQ(entersOver(5), 0u);
    // Within Bullet's contact distance but not touching: no enter.
    physics->setPose(body, {1.505f, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(entersOver(3), 0u);
    physics->setPose(body, {0.5f, 0, 0}, glm::quat(1, 0, 0, 0));
    const auto& first = physics->step(kStep);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].trigger, volume);
    EXPECT_EQ(first[0].other, body);
    // Still inside, also after moving within the volume.
    EXPECT_EQ(entersOver(10), 0u);
    physics->setPose(body, {-0.5f, 0.3f, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(entersOver(10), 0u);

    // Leaving is silent, but it has to be remembered: otherwise the return below would not count
    // as a new enter.
    physics->setPose(body, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(entersOver(3), 0u);
    physics->setPose(body, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(entersOver(10), 1u);
}

TEST_F(BulletPhysicsTest, EveryKindOfColliderIsSeenByATriggerButTriggersNotByEachOther) {
    // The two boxes overlap, so if triggers saw each other the count would go above the six pairs
    // of body and trigger.
    trigger({0, 0, 0}, {2, 2, 2});
    sphere({0, 0, 0}); // dynamic
    physics->create({.position = {0.5f, 0, 0}, .kinematic = true});
    sphere({-0.5f, 0, 0}, 0.5f, /*dynamic=*/false); // static collider
    trigger({0, 0.5f, 0}, {1, 1, 1});               // another trigger
    EXPECT_EQ(physics->step(kStep).size(), 6u);     // 3 bodies x 2 triggers
}

TEST_F(BulletPhysicsTest, EntersComeInTriggerThenBodyOrder) {
    BodyId t0 = trigger({0, 0, 0}, {3, 3, 3});
    BodyId b0 = physics->create({.position = {9, 0, 0}, .kinematic = true});
    BodyId t1 = trigger({0, 0, 0}, {3, 3, 3});
    BodyId b1 = physics->create({.position = {9, 0, 0}, .kinematic = true});
    // The later body is moved in first, and triggers and bodies were created in turns. The
    // expected order is therefore neither that of the moves nor plain creation order, but sorted
    // by trigger and then by body.
    physics->setPose(b1, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    physics->setPose(b0, {0, 1, 0}, glm::quat(1, 0, 0, 0));
    const auto& enters = physics->step(kStep);
    ASSERT_EQ(enters.size(), 4u);
    const std::pair<BodyId, BodyId> expected[] = {{t0, b0}, {t0, b1}, {t1, b0}, {t1, b1}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(enters[i].trigger, expected[i].first);
        EXPECT_EQ(enters[i].other, expected[i].second);
    }
}

TEST_F(BulletPhysicsTest, SwitchedOffColliderIsSeenByNoRayAndNoTrigger) {
    trigger({0, 0, 0}, {1, 1, 1});
    BodyId fruit = sphere({0, 0, 5});
    // Held still so that the steps below do not let it fall out of the ray's path or out of the
    // volume.
    physics->setKinematic(fruit, true);
    ASSERT_TRUE(physics->rayCast({0, 0, -10}, kForward, 100, kFruitMask));

    physics->setEnabled(fruit, false);
    EXPECT_FALSE(physics->rayCast({0, 0, -10}, kForward, 100, kFruitMask));
    // A switched-off body still takes a new pose, here inside the trigger, and must stay unseen at
    // the new place too.
    physics->setPose(fruit, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_FALSE(physics->rayCast({0, 0, -10}, kForward, 100, kFruitMask));
    EXPECT_EQ(entersOver(5), 0u);
    // Switching off does not remove a body: the trigger and the fruit both still count.
    EXPECT_EQ(physics->bodyCount(), 2u);

    // Back on while inside the volume: that is an enter.
    physics->setEnabled(fruit, true);
    EXPECT_TRUE(physics->rayCast({0, 0, -10}, kForward, 100, kFruitMask));
    EXPECT_EQ(entersOver(5), 1u);
    // Off and on again between two steps is a fresh enter too.
    physics->setEnabled(fruit, false);
    physics->setEnabled(fruit, true);
    EXPECT_EQ(entersOver(5), 1u);
}

TEST_F(BulletPhysicsTest, SwitchedOffBodyIsNotSimulatedAndDropsForces) {
    BodyId id = sphere({0, 0, 0});
    physics->setVelocity(id, {0, 5, 0});
    physics->setEnabled(id, false);
    physics->addForce(id, {0, 1000, 0});
    for (int i = 0; i < 10; ++i)
        physics->step(kStep);
    EXPECT_EQ(position(id), glm::vec3(0.0f));
    physics->setEnabled(id, true);
    physics->step(kStep);
    // The velocity from before the body was switched off comes back with it: 5 less one step of
    // gravity, about 4.80. The force given while it was off would have added 20 m/s for a mass of
    // 1.
    EXPECT_NEAR(physics->velocity(id).y, 5.0f - 9.81f * kStep, 1e-5f);
}

TEST_F(BulletPhysicsTest, SwitchedOffTriggerSeesNothingAndSeesAgainWhenBackOn) {
    BodyId volume = trigger({0, 0, 0}, {1, 1, 1});
    physics->create({.kinematic = true});
    EXPECT_EQ(entersOver(1), 1u);
    // Switching the trigger off has to forget who is inside it; the body has not moved, yet it
    // counts as a new enter afterwards.
    physics->setEnabled(volume, false);
    EXPECT_EQ(entersOver(3), 0u);
    physics->setEnabled(volume, true);
    EXPECT_EQ(entersOver(3), 1u);
}

// --- ray casts -------------------------------------------------------------------------------

TEST_F(BulletPhysicsTest, RayHitsNearestColliderWithPointNormalAndDistance) {
    int nearTag = 0;
    // The farther bodies are created before and after the nearest, so returning the first or the
    // last one found would fail.
    physics->create({.position = {0, 0, 20}, .dynamic = false, .layer = 10});
    BodyId nearest =
        physics->create({.position = {0, 0, 5}, .dynamic = false, .layer = 10, .user = &nearTag});
    physics->create({.position = {0, 0, 12}, .dynamic = false, .layer = 10});
    physics->create({.position = {0, 0, -20}, .dynamic = false, .layer = 10}); // behind the origin

    // The ray starts at z = -10 and the sphere's near side is at 5 - 0.5 = 4.5, which makes the
    // distance 14.5. The normal points back towards the ray's origin.
    auto hit = physics->rayCast({0, 0, -10}, kForward, 100, kFruitMask);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, nearest);
    EXPECT_EQ(hit->user, &nearTag);
    EXPECT_NEAR(hit->distance, 14.5f, 1e-3f);
    EXPECT_NEAR(hit->point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->point.x, 0.0f, 1e-4f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);

    // An unnormalised direction gives the same hit; distance stays in metres.
    auto scaled = physics->rayCast({0, 0, -10}, kForward * 4.0f, 100, kFruitMask);
    ASSERT_TRUE(scaled);
    EXPECT_NEAR(scaled->distance, 14.5f, 1e-3f);
}

TEST_F(BulletPhysicsTest, RayHonoursLayerMaskAndMaxDistance) {
    BodyId other = physics->create({.position = {0, 0, 0}, .dynamic = false, .layer = 3});
    BodyId fruit = physics->create({.position = {0, 0, 8}, .dynamic = false, .layer = 10});
    BodyId volume =
        physics->create({.position = {0, 0, 30}, .dynamic = false, .trigger = true, .layer = 31});
    struct Case {
        uint32_t mask;
        float maxDistance;
        BodyId expected; // empty: no hit
    };
    // From z = -10 the near surfaces lie at 9.5 (other), 17.5 (fruit) and 39.5 (volume). A
    // filtered layer has to be passed through, not stop the ray: kFruitMask finds the fruit behind
    // the nearer body on layer 3.
    const Case cases[] = {
        {kFruitMask, 100, fruit},   {kFruitMask | (1u << 3), 100, other},
        {1u << 3, 100, other},      {1u << 0, 100, {}},
        {0xffffffffu, 100, other},  {kFruitMask, 17.4f, {}}, // surface at 17.5
        {kFruitMask, 17.6f, fruit}, {1u << 31, 100, volume}, // triggers are hit too
        {1u << 31, 39.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " max " << c.maxDistance);
        auto hit = physics->rayCast({0, 0, -10}, kForward, c.maxDistance, c.mask);
        ASSERT_EQ(hit.has_value(), static_cast<bool>(c.expected));
        if (hit) {
            EXPECT_EQ(hit->body, c.expected);
        }
    }
}

TEST_F(BulletPhysicsTest, ShapeScaleAndCentreAreAppliedAtCreation) {
    struct Case {
        const char* name;
        BodyDesc desc;
        glm::vec3 rayOrigin;
        float distance; // < 0: miss
    };
    // Expected distances are 10 less the depth of the scaled shape at the ray. The sphere's radius
    // becomes 0.5 x 3 = 1.5, so 8.5. Height covers the whole capsule, caps included: 2 x 3 = 6
    // puts the tip at y = 3 and the cap's centre at 2.5, so a ray at 2.7 passes 0.2 above that
    // centre and meets the cap at 10 - sqrt(0.25 - 0.04), about 9.54. In the last case the centre
    // moves to y = 2 and the radius becomes 1, giving 9.
    const Case cases[] = {
        {"sphere takes the largest scale", {.scale = {1, 3, 2}}, {0, 0, -10}, 8.5f},
        {"capsule radius from cross axes",
         {.shape = {.kind = ShapeKind::Capsule, .radius = 0.5f, .height = 2}, .scale = {2, 1, 1}},
         {0, 0, -10},
         9.0f},
        {"capsule height from its axis",
         {.shape = {.kind = ShapeKind::Capsule, .radius = 0.5f, .height = 2}, .scale = {1, 3, 1}},
         {0, 2.7f, -10},
         9.5f + 0.5f - std::sqrt(0.25f - 0.2f * 0.2f)},
        {"unscaled capsule is short", {.shape = {.kind = ShapeKind::Capsule}}, {0, 1.2f, -10}, -1},
        {"capsule along x",
         {.shape = {.kind = ShapeKind::Capsule, .radius = 0.25f, .height = 4, .axis = 0}},
         {1.75f, 0, -10},
         9.75f},
        {"box",
         {.shape = {.kind = ShapeKind::Box, .halfExtents = {1, 1, 2}}, .scale = {1, 1, 1.5f}},
         {0.9f, 0.9f, -10},
         7.0f},
        {"centre is scaled with the body",
         {.shape = {.center = {0, 1, 0}}, .scale = {2, 2, 2}},
         {0, 2, -10},
         9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BodyDesc desc = c.desc;
        // Static, and with the layer the ray looks for, whatever the table left at its default.
        desc.dynamic = false;
        desc.layer = 10;
        BodyId id = physics->create(desc);
        auto hit = physics->rayCast(c.rayOrigin, kForward, 100, kFruitMask);
        if (c.distance < 0) {
            EXPECT_FALSE(hit);
        } else {
            ASSERT_TRUE(hit);
            EXPECT_NEAR(hit->distance, c.distance, 2e-3f);
        }
        physics->destroy(id);
    }
}

TEST_F(BulletPhysicsTest, RotatedShapesAreHitWhereTheyLieWithOutwardNormals) {
    // Turns the capsule's long axis from y onto x. It then reaches to x = 2 and 0.25 up and down,
    // with the centre of each cap 1.75 from the middle.
    const glm::quat quarterZ = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    const glm::quat eighthY = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));
    const BodyDesc lying = {.shape = {.kind = ShapeKind::Capsule, .radius = 0.25f, .height = 4},
                            .rotation = quarterZ};
    const BodyDesc diamond = {.shape = {.kind = ShapeKind::Box, .halfExtents = {1, 1, 1}},
                              .rotation = eighthY};
    struct Case {
        const char* name;
        BodyDesc desc;
        glm::vec3 rayOrigin;
        float distance;   // < 0: miss
        glm::vec3 normal; // zero: not checked (an edge, where either face's normal is right)
    };
    const float s = std::sqrt(0.5f);
    // On the cap, the ray passes 0.25s above its centre, which is 45 degrees up a sphere of radius
    // 0.25, so the depth is 0.25s as well and the normal is (0, s, -s). The turned box shows its
    // edge at depth sqrt(2), about 1.414; at x = 0.5 its face has receded by 0.5, giving about
    // 9.09. The misses pass just outside: 2.05 against 2, 0.3 against 0.25 and 1.45 against 1.414.
    const Case cases[] = {
        {"capsule turned onto x: side", lying, {1.0f, 0, -10}, 9.75f, {0, 0, -1}},
        {"capsule turned onto x: cap", lying, {1.75f, 0.25f * s, -10}, 10 - 0.25f * s, {0, s, -s}},
        {"capsule turned onto x: beyond the cap", lying, {2.05f, 0, -10}, -1, {}},
        {"capsule turned onto x: above it", lying, {0, 0.3f, -10}, -1, {}},
        {"box turned on y: front edge", diamond, {0, 0, -10}, 10 - std::sqrt(2.0f), {}},
        {"box turned on y: right face",
         diamond,
         {0.5f, 0.5f, -10},
         10 - std::sqrt(2.0f) + 0.5f,
         {s, 0, -s}},
        {"box turned on y: past the corner", diamond, {1.45f, 0, -10}, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BodyDesc desc = c.desc;
        desc.dynamic = false;
        desc.layer = 10;
        BodyId id = physics->create(desc);
        auto hit = physics->rayCast(c.rayOrigin, kForward, 100, kFruitMask);
        if (c.distance < 0) {
            EXPECT_FALSE(hit);
        } else if (hit) {
            EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
            // Point and distance must agree with each other: the point has to lie on the ray at
            // the expected distance.
            EXPECT_NEAR(glm::length(hit->point - (c.rayOrigin + kForward * c.distance)), 0, 1e-4f);
            if (c.normal != glm::vec3(0.0f)) {
                EXPECT_NEAR(glm::length(hit->normal - c.normal), 0.0f, 1e-4f);
            }
        } else {
            // Records the failure without leaving the test, so the body is still destroyed and
            // does not get in the way of the next case's ray.
            ADD_FAILURE() << "no hit";
        }
        physics->destroy(id);
    }
}

TEST_F(BulletPhysicsTest, RayStartingInsideAColliderPassesThroughIt) {
    physics->create({.shape = {.kind = ShapeKind::Box, .halfExtents = {3, 3, 3}},
                     .dynamic = false,
                     .layer = 10});
    physics->create({.shape = {.kind = ShapeKind::Capsule},
                     .position = {0, 0, 1},
                     .dynamic = false,
                     .layer = 10});
    physics->create({.position = {0, 0, 0.8f}, .dynamic = false, .layer = 10});
    BodyId ahead = physics->create({.position = {0, 0, 8}, .dynamic = false, .layer = 10});
    // The origin at z = 0.5 lies inside the box, the capsule and the near sphere, which overlap
    // there. The ray has to ignore all three, also on its way out of them, and stop at 8 - 0.5 =
    // 7.5, a distance of 7.
    auto hit = physics->rayCast({0, 0, 0.5f}, kForward, 100, kFruitMask);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, ahead);
    EXPECT_NEAR(hit->distance, 7.0f, 1e-4f);
}

TEST_F(BulletPhysicsTest, PoseRoundTripsThroughAnOffsetCentre) {
    // A pose names the body's origin, not the shape's centre. The two differ here by a rotated
    // offset, which has to be added on the way in and taken off on the way out.
    BodyId id = physics->create({.shape = {.kind = ShapeKind::Capsule, .center = {0, 0.5f, 0}}});
    const glm::quat turn = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
    physics->setPose(id, {1, 2, 3}, turn);
    glm::vec3 p;
    glm::quat q;
    physics->getPose(id, p, q);
    EXPECT_NEAR(glm::length(p - glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
    // A quaternion and its negative are the same rotation, so the sign of the dot product does not
    // matter.
    EXPECT_NEAR(std::abs(glm::dot(q, turn)), 1.0f, 1e-5f);
    // The shape sits at the rotated centre: a ray through it hits.
    const glm::vec3 c = glm::vec3(1, 2, 3) + turn * glm::vec3(0, 0.5f, 0);
    // Mask 1 selects layer 0, the layer of a body that was not given one.
    auto hit = physics->rayCast({c.x, c.y, -10}, kForward, 100, 1u);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, id);
}

TEST_F(BulletPhysicsTest, RaySeesBodiesWhereTheyAreAfterStepAndAfterSetPose) {
    // A launch moves a small body further than its own size in one step; the ray must find it
    // at its new place.
    BodyId fruit = sphere({0, -6, 0}, 0.1f);
    // The launch gives 12.6 - 0.196 = 12.4 m/s, or about 0.25 m in the one step, more than the
    // sphere's diameter of 0.2. A ray test on the old bounds would miss it.
    physics->addForce(fruit, {0, 630, 0});
    physics->step(kStep);
    const glm::vec3 p = position(fruit);
    auto hit = physics->rayCast({0, p.y, -10}, kForward, 100, kFruitMask);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, fruit);

    physics->setPose(fruit, {3, 3, 3}, glm::quat(1, 0, 0, 0));
    // The old place must be empty and the new one filled right after setPose, with no step
    // between.
    EXPECT_FALSE(physics->rayCast({0, p.y, -10}, kForward, 100, kFruitMask));
    EXPECT_TRUE(physics->rayCast({3, 3, -10}, kForward, 100, kFruitMask));
}

// --- ids and determinism ---------------------------------------------------------------------

TEST_F(BulletPhysicsTest, StaleIdsAreHarmless) {
    BodyId old = sphere({0, 0, 5});
    physics->destroy(old);
    EXPECT_EQ(physics->bodyCount(), 0u);
    BodyId reused = sphere({0, 0, 5});
    // The rest of the test needs the dangerous case, where the old id points at a slot that is in
    // use again. The ids must then differ in something other than the index.
    ASSERT_EQ(reused.index, old.index);
    ASSERT_NE(reused, old);

    // A destroyed body's id, a default id and an index that was not handed out. If one of these
    // calls reached the body now in the slot, the checks after the loop would find it moved,
    // switched off or gone.
    for (BodyId stale : {old, BodyId{}, BodyId{77, 3}}) {
        physics->destroy(stale);
        physics->setEnabled(stale, false);
        physics->setKinematic(stale, true);
        physics->setPose(stale, {9, 9, 9}, glm::quat(1, 0, 0, 0));
        physics->addForce(stale, {0, 1000, 0});
        physics->addTorque(stale, {0, 1000, 0});
        physics->setVelocity(stale, {0, 100, 0});
        // Both start at values other than the expected ones, which shows that getPose writes a
        // zero position and no rotation for a stale id and does not leave them untouched.
        glm::vec3 p{1.0f};
        glm::quat q{0.0f, 1.0f, 0.0f, 0.0f};
        physics->getPose(stale, p, q);
        EXPECT_EQ(p, glm::vec3(0.0f));
        EXPECT_EQ(q, glm::quat(1, 0, 0, 0));
        EXPECT_EQ(physics->velocity(stale), glm::vec3(0.0f));
        EXPECT_EQ(physics->angularVelocity(stale), glm::vec3(0.0f));
    }
    EXPECT_EQ(physics->bodyCount(), 1u);
    physics->step(kStep);
    // One step from rest: the velocity becomes -0.1962 and the height -0.003924, so none of the
    // stale forces or velocities got through.
    EXPECT_NEAR(glm::length(position(reused) - glm::vec3(0, -9.81f * kStep * kStep, 5)), 0.0f,
                1e-6f);
    auto hit = physics->rayCast({0, 0, -10}, kForward, 100, kFruitMask);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->body, reused);
}

TEST_F(BulletPhysicsTest, DestroyedBodyLeavesRaysAndTriggers) {
    trigger({0, 0, 0}, {1, 1, 1});
    BodyId fruit = sphere({0, 0, 0});
    EXPECT_EQ(entersOver(1), 1u);
    // The body is destroyed while it is inside the trigger. The trigger has to forget it, or the
    // new body in the same slot would be taken for one already inside.
    physics->destroy(fruit);
    EXPECT_FALSE(physics->rayCast({0, 0, -10}, kForward, 100, kFruitMask));
    EXPECT_EQ(entersOver(1), 0u);
    sphere({0, 0, 0}); // same slot, new body: a new enter
    EXPECT_EQ(entersOver(1), 1u);
}

// A crowd of fruit that overlap each other, some removed or switched off on the way (the
// bodies left in the lists change places), falling into a volume: each one still there enters
// once; a trigger moved over a resting crowd sees each member.
TEST_F(BulletPhysicsTest, ACrowdOfOverlappingFruitEntersOnceEachWhateverIsRemovedOnTheWay) {
    BodyId volume = trigger({0, -12, 0}, {20, 1, 20});
    std::vector<BodyId> fruit;
    for (int i = 0; i < 120; ++i)
        fruit.push_back(sphere({0.01f * static_cast<float>(i % 7), 0, 0.02f * (i % 5)}));
    std::vector<int> enters(fruit.size(), 0);
    for (int s = 0; s < 150; ++s) {
        // Both removals happen long before the crowd arrives: the volume's top is 10.5 m below the
        // spheres, a fall of about 1.46 s or 73 steps. Indices 0, 3, 6 and so on are destroyed at
        // step 10; 1, 7, 13 and so on are switched off at step 20. The two sets share no index.
        if (s == 10)
            for (size_t i = 0; i < fruit.size(); i += 3)
                physics->destroy(fruit[i]);
        if (s == 20)
            for (size_t i = 1; i < fruit.size(); i += 6)
                physics->setEnabled(fruit[i], false);
        for (const mv::TriggerEnter& e : physics->step(kStep)) {
            ASSERT_EQ(e.trigger, volume);
            // Looks the body up by its full id, so an event for an id that was not handed out here
            // ends the test.
            auto it = std::find(fruit.begin(), fruit.end(), e.other);
            ASSERT_NE(it, fruit.end());
            ++enters[static_cast<size_t>(it - fruit.begin())];
        }
    }
    // Of the 120 fruit, 40 were destroyed and 20 switched off, so 60 have to enter once each.
    for (size_t i = 0; i < fruit.size(); ++i)
        EXPECT_EQ(enters[i], i % 3 == 0 || i % 6 == 1 ? 0 : 1) << "fruit " << i;

    std::vector<BodyId> crowd;
    for (int i = 0; i < 40; ++i)
        crowd.push_back(physics->create(
            {.position = {0.3f * static_cast<float>(i), 20, 0}, .kinematic = true}));
    BodyId mover = trigger({-50, 20, 0}, {1, 1, 1});
    EXPECT_EQ(entersOver(2), 0u);
    physics->destroy(crowd[5]);
    // The box covers x from 5 to 7, so spheres with centres between 4.5 and 7.5 overlap it. At 0.3
    // apart, numbers 15 and 25 sit right at those limits and just touch, which does not count; 16
    // to 24 are the nine inside. The destroyed number 5 was at 1.5, away from the box.
    physics->setPose(mover, {6, 20, 0}, glm::quat(1, 0, 0, 0)); // radius 0.5: over crowd 16 to 24
    const auto& seen = physics->step(kStep);
    ASSERT_EQ(seen.size(), 9u);
    for (size_t k = 0; k < seen.size(); ++k) {
        EXPECT_EQ(seen[k].trigger, mover);
        // In body order; the ids reuse freed slots, so not in creation order.
        EXPECT_NE(std::find(crowd.begin() + 16, crowd.begin() + 25, seen[k].other),
                  crowd.begin() + 25);
    }
}

// Runs a small scene with launches, spins, triggers and rays; returns every observed number.
std::vector<float> runScene() {
    auto physics = mv::makeBulletPhysics();
    std::vector<float> out;
    physics->create({.shape = {.kind = ShapeKind::Box, .halfExtents = {20, 1, 30}},
                     .position = {0, -9, 20},
                     .dynamic = false,
                     .trigger = true});
    std::vector<BodyId> fruit;
    for (int i = 0; i < 12; ++i) {
        BodyId id =
            physics->create({.shape = {.kind = ShapeKind::Capsule, .radius = 0.4f, .height = 1.3f},
                             .position = {-6.0f + i, -6, 10.0f + 1.5f * i},
                             .layer = 10});
        physics->addForce(id, {20.0f * (6 - i), 400.0f + 20.0f * i, 0});
        physics->addTorque(id, {0.3f * i, 1, -0.5f});
        fruit.push_back(id);
    }
    for (int s = 0; s < 200; ++s) {
        for (const mv::TriggerEnter& e : physics->step(kStep))
            out.push_back(float(e.other.index));
        // Eight rays at x from -7 to 7 and y = 2 cross the paths of the fruit. A miss adds
        // nothing, so a hit gained or lost in one run also changes the length of the result.
        for (int r = 0; r < 8; ++r)
            if (auto hit =
                    physics->rayCast({-7.0f + 2.0f * r, 2.0f, -10}, kForward, 100, kFruitMask))
                out.insert(out.end(), {hit->distance, hit->normal.x, float(hit->body.index)});
        // One fruit is held in mid-air for 20 steps and then let go, which brings the switch to
        // kinematic and back into the comparison.
        if (s == 40) physics->setKinematic(fruit[3], true);
        if (s == 60) physics->setKinematic(fruit[3], false);
    }
    for (BodyId id : fruit) {
        glm::vec3 p;
        glm::quat q;
        physics->getPose(id, p, q);
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
}

TEST(BulletPhysicsDeterminism, SameCallsGiveBitIdenticalResults) {
    const std::vector<float> a = runScene();
    const std::vector<float> b = runScene();
    // Equal lengths are needed before memcmp, which reads the same number of bytes from both.
    ASSERT_EQ(a.size(), b.size());
    // The final poses alone give 12 x 7 = 84 numbers, so anything above that came from events or
    // ray hits.
    EXPECT_GT(a.size(), 12u * 7u); // some rays hit and some bodies entered the volume
    // Comparing bytes is stricter than comparing floats: it tells 0 from -0, and it would not fail
    // on NaNs with the same bits.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

} // namespace
