// The backend's shortcuts against Bullet's own paths, set up the same way in a stock world: a
// body flies as Bullet's full step flies it, and a ray finds what Bullet's ray test finds (to
// within the few centimetres by which Bullet's convex cast misses a shape's surface). Run these
// first on a new Bullet version.

#include "backends/bullet/bullet_physics.h"
#include "engine/physics_backend.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr float kStep = 0.02f;
constexpr uint32_t kFruitMask = 1u << 10;

// A stock dynamics world with Bullet's own step, and its bodies.
struct StockWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    StockWorld() { world.setGravity(btVector3(0.0f, -9.81f, 0.0f)); }
    ~StockWorld() {
        for (auto& o : objects)
            world.removeCollisionObject(o.get());
    }
    StockWorld(const StockWorld&) = delete;
    StockWorld& operator=(const StockWorld&) = delete;

    btRigidBody& body(std::unique_ptr<btCollisionShape> shape, const btTransform& pose) {
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(1.0f, inertia);
        auto rigid = std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, shape.get(), inertia));
        rigid->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        rigid->forceActivationState(DISABLE_DEACTIVATION);
        rigid->setCenterOfMassTransform(pose);
        world.addRigidBody(rigid.get());
        btRigidBody& b = *rigid;
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(rigid));
        return b;
    }
    void collider(std::unique_ptr<btCollisionShape> shape, const btTransform& pose) {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape.get());
        object->setWorldTransform(pose);
        world.addCollisionObject(object.get());
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(object));
    }
};

btVector3 toBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
btQuaternion toBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}

TEST(BulletShortcuts, ABodyFliesAsBulletsOwnStepFliesIt) {
    // A fruit thrown up with a spin (below the backend's cap of 7 rad/s, which Bullet has not).
    const glm::vec3 at{1.0f, -6.0f, 20.0f};
    const glm::quat turned = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
    auto ours = mv::makeBulletPhysics();
    const mv::BodyId fruit =
        ours->create({.shape = {.kind = mv::ShapeKind::Capsule, .radius = 0.45f, .height = 1.3f},
                      .position = at,
                      .rotation = turned,
                      .layer = 10});
    StockWorld stock;
    btRigidBody& body = stock.body(std::make_unique<btCapsuleShape>(0.45f, 1.3f - 0.9f),
                                   btTransform(toBt(turned), toBt(at)));
    // Bullet's solver turns a spinning body's axis by a gyroscopic term, which the backend's step
    // leaves out (a torque changes the spin by I^-1 * torque * dt, nothing more): off here too.
    body.setFlags(0);

    const glm::vec3 force{-60.0f, 520.0f, 0.0f}, torque{2.0f, -1.5f, 2.5f};
    for (int step = 0; step < 150; ++step) { // three seconds of flight
        if (step < 3) {
            ours->addForce(fruit, force);
            ours->addTorque(fruit, torque);
            body.applyCentralForce(toBt(force));
            body.applyTorque(toBt(torque));
        }
        ours->step(kStep);
        stock.world.stepSimulation(kStep, 0);

        glm::vec3 p;
        glm::quat q;
        ours->getPose(fruit, p, q);
        const btTransform& pose = body.getWorldTransform();
        const btQuaternion r = pose.getRotation();
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_NEAR(glm::length(p - glm::vec3(pose.getOrigin().x(), pose.getOrigin().y(),
                                              pose.getOrigin().z())),
                    0.0f, 1e-5f);
        ASSERT_NEAR(std::fabs(glm::dot(q, glm::quat(r.w(), r.x(), r.y(), r.z()))), 1.0f, 1e-6f);
    }
    EXPECT_GT(glm::length(ours->angularVelocity(fruit)), 0.5f) << "it spins";
}

TEST(BulletShortcuts, ARayFindsWhatBulletsOwnRayTestFinds) {
    // A sphere, capsules lying and standing and turned, and a turned box, side by side.
    struct Shape {
        mv::ShapeDesc desc;
        glm::vec3 at;
        glm::quat rotation;
        std::unique_ptr<btCollisionShape> (*stock)();
    };
    const glm::quat none{1, 0, 0, 0};
    const Shape shapes[] = {
        {{.kind = mv::ShapeKind::Sphere, .radius = 0.5f},
         {-4.0f, 0.0f, 20.0f},
         none,
         [] { return std::unique_ptr<btCollisionShape>(new btSphereShape(0.5f)); }},
        {{.kind = mv::ShapeKind::Capsule, .radius = 0.45f, .height = 1.3f},
         {-2.0f, 0.0f, 12.0f},
         glm::angleAxis(1.2f, glm::normalize(glm::vec3(1, 1, 0))),
         [] { return std::unique_ptr<btCollisionShape>(new btCapsuleShape(0.45f, 0.4f)); }},
        {{.kind = mv::ShapeKind::Capsule, .radius = 0.3f, .height = 2.0f},
         {0.0f, 0.0f, 25.0f},
         none,
         [] { return std::unique_ptr<btCollisionShape>(new btCapsuleShape(0.3f, 1.4f)); }},
        {{.kind = mv::ShapeKind::Box, .halfExtents = {0.6f, 0.4f, 0.5f}},
         {2.0f, 0.0f, 15.0f},
         glm::angleAxis(0.6f, glm::normalize(glm::vec3(0, 1, 1))),
         [] {
             return std::unique_ptr<btCollisionShape>(new btBoxShape(btVector3(0.6f, 0.4f, 0.5f)));
         }},
    };
    auto ours = mv::makeBulletPhysics();
    StockWorld stock;
    for (const Shape& s : shapes) {
        ours->create({.shape = s.desc,
                      .position = s.at,
                      .rotation = s.rotation,
                      .dynamic = false,
                      .layer = 10});
        stock.collider(s.stock(), btTransform(toBt(s.rotation), toBt(s.at)));
    }
    stock.world.updateAabbs();

    // Bullet's convex cast (its more exact one, GJK) stops short of the surface by up to a few
    // centimetres, the more the more a ray grazes it, and so misses or finds a ray that passes
    // just by its outline.
    constexpr float kSlack = 0.1f;
    auto oursHit = [&ours](glm::vec3 from) {
        return ours->rayCast(from, {0, 0, 1}, 100.0f, kFruitMask).has_value();
    };
    int both = 0, outline = 0;
    for (int i = 0; i <= 160; ++i)
        for (int j = 0; j <= 60; ++j) {
            const glm::vec3 from{-5.0f + 0.05f * static_cast<float>(i),
                                 -1.5f + 0.05f * static_cast<float>(j), -10.0f};
            const auto hit = ours->rayCast(from, {0, 0, 1}, 100.0f, kFruitMask);
            const btVector3 a = toBt(from), b = toBt(from + glm::vec3(0, 0, 100));
            btCollisionWorld::ClosestRayResultCallback theirs(a, b);
            theirs.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            stock.world.rayTest(a, b, theirs);
            if (hit && theirs.hasHit()) {
                ++both;
                EXPECT_NEAR(hit->distance, theirs.m_closestHitFraction * 100.0f, kSlack)
                    << "at " << from.x << ", " << from.y;
            } else if (hit || theirs.hasHit()) {
                ++outline;
                bool nearOutline = false;
                for (glm::vec3 d : {glm::vec3(kSlack, 0, 0), glm::vec3(-kSlack, 0, 0),
                                    glm::vec3(0, kSlack, 0), glm::vec3(0, -kSlack, 0)})
                    nearOutline = nearOutline || oursHit(from + d) != hit.has_value();
                EXPECT_TRUE(nearOutline) << "only " << (hit ? "ours" : "Bullet's") << " hits at "
                                         << from.x << ", " << from.y;
            }
        }
    EXPECT_GT(both, 400) << "the rays cross every shape";
    EXPECT_LT(outline, both / 10) << "and disagree on a few grazing ones only";
}

} // namespace
