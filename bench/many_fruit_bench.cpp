// The frame's cost against the number of fruit in the air: our whole headless frame of the
// Classic scene (BM_ManyFruit, blade off and sweeping) beside a stock Bullet world thrown the
// same way (BM_BareBullet). The launchers are off; the rig throws fruit as they do, over the
// same ranges (x in [-6.5, 6.5] at y = -6, z in [10, 30]), and keeps N in the air: each fruit
// lives its 3.5 s and is replaced by a new throw. With the blade on, the bare world casts the
// same fan of rays and cuts what they meet into two pieces, as the game does: the work Bullet
// itself would do for the blade. bench_main prints the ratios of one run.

#include "backends/bullet/bullet_physics.h"
#include "bench_world.h"
#include "blade/Controller.h"
#include "content/content.h"
#include "content/fruit_kinds.h"
#include "engine/world.h"
#include "rules/downCol.h"
#include "spawn/fruitBehave.h"
#include "state/globalValue.h"
#include "state/names.h"
#include "state/statics.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double kFrame = 1.0 / 60.0;
// Each run plays the same ten seconds: a run's frames grow dearer as pieces and stains pile
// up, so a count picked from the timing would measure a different stretch of game each time.
constexpr benchmark::IterationCount kFramesPerRun = 600;
constexpr float kLifetime = 3.5f; // a thrown fruit's life (fruitBehave)

struct ManyFruitRig {
    std::unique_ptr<mv::World> world;
    mv::InputState input;
    downCol* misses = nullptr;
    std::vector<mv::Ref<mv::GameObject>> fruit;
    long frame = 0;
    bool blade;

    explicit ManyFruitRig(bool bladeOn) : blade(bladeOn) {
        world = openGameWorld(1);
        for (int i = 0; i < 6 * 60 + 2; ++i) // past the start of the game
            step();
        for (const char* name : {names::kFruitSpawner, names::kBombSpawnerClone})
            if (mv::GameObject* l = world->find(name)) l->setActive(false);
        misses = world->findObjectOfType<downCol>();
    }

    void step() {
        ++frame;
        input.held = blade;
        input.pressed = blade && frame == 1;
        input.pointer = {640.0f + 500.0f * std::sin(static_cast<float>(frame) * 0.15f),
                         360.0f + 200.0f * std::cos(static_cast<float>(frame) * 0.11f)};
        world->step(kFrame, input);
    }

    // A throw as the launcher makes it; fruitBehave adds the force and spin on its first frame.
    void throwOne() {
        auto kinds = content::fruitKinds();
        mv::Random& r = world->random();
        const auto& k = kinds[static_cast<size_t>(r.rangeInt(0, static_cast<int>(kinds.size())))];
        mv::Ref<mv::GameObject> f = world->create(content::fruitPath(k));
        if (!f) return;
        f->transform().setPosition({r.rangeFloat(-6.5f, 6.5f), -6.0f, r.rangeFloat(10.0f, 30.0f)});
        f->layer = kCuttableLayer;
        fruit.push_back(f);
    }

    // Keeps `n` fruit in the air: the cut and the timed-out ones are replaced.
    void topUp(size_t n) {
        std::erase_if(fruit, [](const mv::Ref<mv::GameObject>& f) {
            if (!f) return true; // timed out and removed
            auto* b = f->getComponent<fruitBehave>();
            return b && !b->loopOnce; // cut
        });
        while (fruit.size() < n)
            throwOne();
    }

    // The game never ends in the rig: no lives are lost, no bomb ends it.
    void keepPlaying() {
        if (misses) misses->colOccure = 0;
        globalValue::gameIsOver = false;
        globalValue::trailStopper = false;
    }
};

void BM_ManyFruit(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    ManyFruitRig rig(state.range(1) != 0);
    // Start with the fruit spread over a whole lifetime, as in a steady stream.
    const int warm = static_cast<int>(kLifetime * 60.0f);
    for (int i = 0; i < warm; ++i) {
        const size_t target = n * static_cast<size_t>(i + 1) / static_cast<size_t>(warm);
        rig.topUp(target);
        rig.keepPlaying();
        rig.step();
    }
    const int64_t raysBefore = rig.world->counter("rays_cast");
    const int64_t cutsBefore = rig.world->counter("cuts");
    for (auto _ : state) {
        rig.topUp(n);
        rig.step();
        state.PauseTiming();
        rig.keepPlaying();
        state.ResumeTiming();
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["fruit"] = static_cast<double>(n);
    state.counters["rays/frame"] =
        static_cast<double>(rig.world->counter("rays_cast") - raysBefore) / frames;
    state.counters["cuts/frame"] =
        static_cast<double>(rig.world->counter("cuts") - cutsBefore) / frames;
}
BENCHMARK(BM_ManyFruit)
    ->ArgNames({"n", "blade"})
    ->ArgsProduct({{30, 100, 300, 1000}, {0, 1}})
    ->Iterations(kFramesPerRun)
    ->Unit(benchmark::kMicrosecond);

// A stock Bullet world: N spheres with the same throws, gravity -9.81, stepSimulation at 1/60,
// the miss volume as a static no-response box, sphere-sphere pairs filtered out as the game
// does, and each sphere removed after its lifetime and replaced by a new body.
struct BareBullet {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btSphereShape sphere{0.5f};
    btBoxShape missShape{btVector3(30, 1, 30)};
    btCollisionObject miss;
    struct Fruit {
        std::unique_ptr<btRigidBody> body;
        double bornAt;
    };
    std::vector<Fruit> fruit;
    std::mt19937 random{7};
    double now = 0.0;

    static constexpr int kFruitGroup = 1, kTriggerGroup = 2, kPieceGroup = 4;

    BareBullet() {
        world.setGravity(btVector3(0, -9.81f, 0));
        miss.setCollisionShape(&missShape);
        miss.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -12, 20)));
        miss.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                               btCollisionObject::CF_STATIC_OBJECT);
        world.addCollisionObject(&miss, kTriggerGroup, kFruitGroup);
    }
    ~BareBullet() {
        for (Fruit& f : fruit)
            world.removeRigidBody(f.body.get());
        for (Fruit& p : pieces)
            world.removeRigidBody(p.body.get());
        world.removeCollisionObject(&miss);
    }

    // A sphere of mass 1 that nothing pushes back, as the game's bodies are, moving from `at`.
    std::unique_ptr<btRigidBody> addSphere(btSphereShape& shape, const btVector3& at,
                                           const btVector3& velocity, int group) {
        btVector3 inertia;
        shape.calculateLocalInertia(1.0f, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &shape, inertia);
        auto body = std::make_unique<btRigidBody>(info);
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        body->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        body->setLinearVelocity(velocity);
        world.addRigidBody(body.get(), group, kTriggerGroup);
        return body;
    }

    void throwOne() {
        std::uniform_real_distribution<float> x(-6.5f, 6.5f), z(10.0f, 30.0f),
            force(400.0f, 630.0f), spin(50.0f, 90.0f);
        const float px = x(random);
        const float pz = z(random);
        const float f = force(random) * 0.02f; // one fixed step of the launch force, mass 1
        auto body = addSphere(sphere, btVector3(px, -6, pz),
                              btVector3(px > 0 ? -0.3f * f : 0.3f * f, 1.2f * f, 0), kFruitGroup);
        const float w = spin(random) * 0.02f;
        body->setAngularVelocity(btVector3(w, w, w));
        fruit.push_back({std::move(body), now});
    }

    // Bodies past their lifetime leave the world.
    void expire(std::vector<Fruit>& bodies, double lifetime) {
        std::erase_if(bodies, [&](Fruit& b) {
            if (now - b.bornAt < lifetime) return false;
            world.removeRigidBody(b.body.get());
            return true;
        });
    }

    void topUp(size_t n) {
        expire(fruit, kLifetime);
        expire(pieces, kPieceLifetime);
        while (fruit.size() < n)
            throwOne();
    }

    void step() {
        now += kFrame;
        ++frame;
        world.stepSimulation(static_cast<btScalar>(kFrame));
        if (blade) sweep();
    }

    // The blade, with what Bullet itself would do for it: the pointer moves as in the game rig,
    // and each frame 80 rays go along the +z axis of the orthographic camera through the last
    // nine pointer places (ten rays a segment); the nearest sphere a ray meets is cut: removed,
    // and two half-size pieces are thrown in its place for their 2.5 s.
    bool blade = false;
    long frame = 0, cuts = 0, rays = 0;
    std::vector<Fruit> pieces;
    btSphereShape pieceShape{0.4f};
    std::array<btVector3, 9> trail{};
    static constexpr float kPieceLifetime = 2.5f;

    btVector3 pointerInWorld(long f) const {
        const float x = 640.0f + 500.0f * std::sin(static_cast<float>(f) * 0.15f);
        const float y = 360.0f + 200.0f * std::cos(static_cast<float>(f) * 0.11f);
        const float halfHeight = 5.0f, halfWidth = 5.0f * 1280.0f / 720.0f;
        return {(x / 1280.0f * 2.0f - 1.0f) * halfWidth, (1.0f - y / 720.0f * 2.0f) * halfHeight,
                -10.0f};
    }

    void sweep() {
        for (size_t k = 0; k + 1 < trail.size(); ++k)
            trail[k] = trail[k + 1];
        trail.back() = pointerInWorld(frame);
        if (frame < static_cast<long>(trail.size())) return;
        for (size_t s = 0; s + 1 < trail.size(); ++s)
            for (int i = 0; i < 10; ++i) {
                const btVector3 from = trail[s].lerp(trail[s + 1], static_cast<float>(i) / 10.0f);
                const btVector3 to = from + btVector3(0, 0, 100);
                btCollisionWorld::ClosestRayResultCallback hit(from, to);
                hit.m_collisionFilterGroup = kTriggerGroup; // sees the fruit, not the volume
                hit.m_collisionFilterMask = kFruitGroup;
                world.rayTest(from, to, hit);
                ++rays;
                if (hit.hasHit()) cut(hit.m_collisionObject);
            }
    }

    void cut(const btCollisionObject* hitObject) {
        auto it = std::find_if(fruit.begin(), fruit.end(),
                               [&](const Fruit& f) { return f.body.get() == hitObject; });
        if (it == fruit.end()) return;
        const btVector3 at = it->body->getWorldTransform().getOrigin();
        const btVector3 v = it->body->getLinearVelocity();
        world.removeRigidBody(it->body.get());
        fruit.erase(it);
        ++cuts;
        for (float side : {-1.0f, 1.0f}) // the rays miss pieces
            pieces.push_back({addSphere(pieceShape, at + btVector3(0.06f * side, 0, 0),
                                        v + btVector3(side, 0, 0), kPieceGroup),
                              now});
    }
};

void BM_BareBullet(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    BareBullet bare;
    bare.blade = state.range(1) != 0;
    const int warm = static_cast<int>(kLifetime * 60.0f);
    for (int i = 0; i < warm; ++i) {
        bare.topUp(n * static_cast<size_t>(i + 1) / static_cast<size_t>(warm));
        bare.step();
    }
    const long cutsBefore = bare.cuts, raysBefore = bare.rays;
    for (auto _ : state) {
        bare.topUp(n);
        bare.step();
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["fruit"] = static_cast<double>(n);
    state.counters["rays/frame"] = static_cast<double>(bare.rays - raysBefore) / frames;
    state.counters["cuts/frame"] = static_cast<double>(bare.cuts - cutsBefore) / frames;
}
BENCHMARK(BM_BareBullet)
    ->ArgNames({"n", "blade"})
    ->ArgsProduct({{30, 100, 300, 1000}, {0, 1}})
    ->Iterations(kFramesPerRun)
    ->Unit(benchmark::kMicrosecond);

} // namespace
