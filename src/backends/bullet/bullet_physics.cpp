// The Bullet backend of PhysicsBackend.
//
// Bodies never push each other: the game only needs fruit to fly, triggers to notice bodies
// entering them and rays to find the nearest collider. The broadphase filter therefore pairs a
// trigger with a non-trigger and nothing else, so the narrow phase runs only for those pairs, and
// every object is flagged as giving no contact response. With no contact ever solved, a step is
// Bullet's integration of each body followed by its collision detection at the new poses.

#include "backends/bullet/bullet_physics.h"

#include "engine/check.h"
#include "engine/physics_backend.h"
#include "engine/pool.h"
#include "engine/slot_map.h"

#include <LinearMath/btAlignedAllocator.h>
#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <cstddef>

namespace mv {
namespace {

// Bullet's heap blocks (bodies, shapes, tree nodes, its arrays) come from the engine's block
// pool, so that a fruit's body made and removed reuses the blocks of the one before. Bullet
// frees a block without its size: each block keeps it in a header ahead of what Bullet sees
// (one max_align_t, so Bullet's own 16-byte alignment of what it is given still holds).
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

void* allocateBulletBlock(std::size_t size) {
    const std::size_t total = size + kBlockHeader;
    auto* block = static_cast<std::byte*>(poolAllocate(total));
    *reinterpret_cast<std::size_t*>(block) = total;
    return block + kBlockHeader;
}

void freeBulletBlock(void* memory) {
    if (!memory) return;
    std::byte* block = static_cast<std::byte*>(memory) - kBlockHeader;
    poolFree(block, *reinterpret_cast<const std::size_t*>(block));
}

// In place as the program starts, before Bullet has allocated anything: a block must go back
// through the functions that made it.
[[maybe_unused]] const bool gBulletBlocksPooled = [] {
    btAlignedAllocSetCustom(allocateBulletBlock, freeBulletBlock);
    return true;
}();

// Broadphase filter groups: a pair is made only when each side's group is in the other's mask.
constexpr int kGroupBody = 1 << 0;
constexpr int kGroupTrigger = 1 << 1;

constexpr float kGravity = -9.81f;
constexpr float kMaxAngularSpeed = 7.0f; // rad/s
// A ray longer than this (10 km) is cut to it; the scene is a few tens of metres across.
constexpr float kMaxRayLength = 1.0e4f;

btVector3 toBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
btQuaternion toBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
glm::vec3 toGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
glm::quat toGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

float maxAbs(float a, float b) {
    return std::max(std::fabs(a), std::fabs(b));
}

// The primitive with the body's scale baked in: a sphere takes the largest scale component, a
// capsule scales its radius by the larger cross axis and its total height by its own axis.
std::unique_ptr<btConvexInternalShape> makeShape(const ShapeDesc& shape, const glm::vec3& scale) {
    switch (shape.kind) {
    case ShapeKind::Capsule: {
        const int axis = std::clamp(shape.axis, 0, 2);
        const float radius = shape.radius * maxAbs(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
        const float height = shape.height * std::fabs(scale[axis]);
        // Bullet's capsule height is the distance between the two cap centres.
        const float cylinder = std::max(0.0f, height - 2.0f * radius);
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(radius, cylinder);
        if (axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
        return std::make_unique<btCapsuleShape>(radius, cylinder);
    }
    case ShapeKind::Box: {
        const glm::vec3 half = glm::abs(shape.halfExtents * scale);
        auto box = std::make_unique<btBoxShape>(toBt(half));
        // The margin lies inside the box; keep it well below the smallest half extent.
        const float smallest = std::min({half.x, half.y, half.z});
        box->setMargin(std::min(box->getMargin(), 0.5f * smallest));
        return box;
    }
    case ShapeKind::Sphere:
    default:
        return std::make_unique<btSphereShape>(
            shape.radius * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)}));
    }
}

// Finds the trigger pairs of a step and runs their narrow phase (the backend below).
class TriggerPairs {
  public:
    virtual ~TriggerPairs() = default;
    virtual void collideTriggers() = 0;
};

// The world's internal step without islands, solver and sleeping, none of which does anything
// when no two bodies touch: integrate each simulated body over dt, update the boxes, then find
// and test the trigger pairs so that trigger overlaps are those of the poses the step ends at.
// Bullet's own pair search is not run: it visits every pair of overlapping fruit boxes, all of
// which the filter throws away, where the few triggers can be tested against each box.
class FlyingWorld : public btDiscreteDynamicsWorld {
  public:
    FlyingWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                btConstraintSolver* solver, btCollisionConfiguration* configuration,
                TriggerPairs& triggers)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration),
          triggers_(triggers) {}

  protected:
    void internalSingleStepSimulation(btScalar dt) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody& body = *m_nonStaticRigidBodies[i];
            if (body.isStaticOrKinematicObject()) continue;
            // The step's forces, torques and gravity (added by stepSimulation) change the velocity.
            body.integrateVelocities(dt);
            const btScalar speed = body.getAngularVelocity().length();
            if (speed > kMaxAngularSpeed)
                body.setAngularVelocity(body.getAngularVelocity() * (kMaxAngularSpeed / speed));
            btTransform next;
            body.predictIntegratedTransform(dt, next);
            body.proceedToTransform(next); // also turns the world inertia with the body
        }
        updateAabbs();
        triggers_.collideTriggers();
    }

  private:
    TriggerPairs& triggers_;
};

// Nearest hit along a ray among the broadphase's candidates whose layer bit (kept in the user
// index 2) is in the mask. Spheres, capsules and boxes are intersected exactly from the Bullet
// shape's own dimensions and the object's world transform; Bullet's generic convex cast is kept
// for any other shape. A ray that starts inside a shape does not hit it.
struct NearestRay : btBroadphaseRayCallback {
    NearestRay(const btVector3& origin, const btVector3& unitDirection, btScalar length,
               uint32_t layerMask)
        : from(origin), direction(unitDirection), nearest(length), mask(layerMask) {
        for (int k = 0; k < 3; ++k) {
            m_rayDirectionInverse[k] = direction[k] == 0.0f ? BT_LARGE_FLOAT : 1.0f / direction[k];
            m_signs[k] = m_rayDirectionInverse[k] < 0.0f;
        }
        m_lambda_max = length;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if ((static_cast<uint32_t>(object->getUserIndex2()) & mask) == 0) return true;
        // The tree's boxes are fattened for moving bodies; the proxy keeps the exact box.
        const btVector3 bounds[2] = {proxy->m_aabbMin, proxy->m_aabbMax};
        btScalar entry;
        if (!btRayAabb2(from, m_rayDirectionInverse, m_signs, bounds, entry, 0.0f, nearest))
            return true;
        const btTransform& pose = object->getWorldTransform();
        const btVector3 o = pose.invXform(from);
        const btVector3 d = direction * pose.getBasis(); // rotated into shape space
        const btCollisionShape* shape = object->getCollisionShape();
        btScalar t = nearest;
        btVector3 n;
        bool found;
        switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            found = sphere(o, d, btVector3(0, 0, 0),
                           static_cast<const btSphereShape*>(shape)->getRadius(), t, n);
            break;
        case CAPSULE_SHAPE_PROXYTYPE:
            found = capsule(o, d, *static_cast<const btCapsuleShape*>(shape), t, n);
            break;
        case BOX_SHAPE_PROXYTYPE:
            found =
                box(o, d, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), t, n);
            break;
        default:
            found = convexCast(*object, t, n);
            break;
        }
        if (found) {
            nearest = t;
            normal = pose.getBasis() * n;
            hit = object;
        }
        return true;
    }

    // Entry into a sphere at `center` before t; the origin must lie outside.
    static bool sphere(const btVector3& o, const btVector3& d, const btVector3& center, btScalar r,
                       btScalar& t, btVector3& n) {
        const btVector3 m = o - center;
        const btScalar b = m.dot(d);
        const btScalar c = m.length2() - r * r;
        if (c <= 0.0f || b > 0.0f) return false; // inside, or outside and pointing away
        const btScalar disc = b * b - c;
        if (disc < 0.0f) return false;
        const btScalar entry = -b - btSqrt(disc);
        if (entry >= t) return false;
        t = entry;
        n = (m + d * entry) / r;
        return true;
    }

    // A capsule is its side cylinder and the two cap spheres: the ray enters it where it first
    // enters one of them.
    static bool capsule(const btVector3& o, const btVector3& d, const btCapsuleShape& shape,
                        btScalar& t, btVector3& n) {
        const int axis = shape.getUpAxis();
        const btScalar r = shape.getRadius();
        const btScalar h = shape.getHalfHeight();
        btVector3 toSegment = o;
        toSegment[axis] -= btClamped(o[axis], -h, h);
        if (toSegment.length2() <= r * r) return false; // starts inside

        bool found = false;
        btVector3 oc = o, dc = d; // both with the axis component removed
        oc[axis] = 0.0f;
        dc[axis] = 0.0f;
        const btScalar a = dc.length2();
        if (a > 0.0f) {
            const btScalar b = oc.dot(dc);
            const btScalar disc = b * b - a * (oc.length2() - r * r);
            if (disc >= 0.0f) {
                const btScalar entry = (-b - btSqrt(disc)) / a;
                const btScalar along = o[axis] + d[axis] * entry;
                if (entry >= 0.0f && entry < t && btFabs(along) <= h) {
                    t = entry;
                    n = (oc + dc * entry) / r;
                    found = true;
                }
            }
        }
        btVector3 cap(0, 0, 0);
        for (const btScalar side : {-h, h}) {
            cap[axis] = side;
            found = sphere(o, d, cap, r, t, n) || found;
        }
        return found;
    }

    // Slab test against an axis-aligned box centred at the origin.
    static bool box(const btVector3& o, const btVector3& d, const btVector3& half, btScalar& t,
                    btVector3& n) {
        btScalar enter = -BT_LARGE_FLOAT, exit = BT_LARGE_FLOAT;
        int enterAxis = -1;
        for (int k = 0; k < 3; ++k) {
            if (d[k] == 0.0f) {
                if (btFabs(o[k]) > half[k]) return false;
                continue;
            }
            const btScalar inv = 1.0f / d[k];
            btScalar near = (-half[k] - o[k]) * inv, far = (half[k] - o[k]) * inv;
            if (near > far) std::swap(near, far);
            if (near > enter) {
                enter = near;
                enterAxis = k;
            }
            exit = std::min(exit, far);
        }
        if (enterAxis < 0 || enter < 0.0f || enter > exit || enter >= t) return false;
        t = enter;
        n.setValue(0, 0, 0);
        n[enterAxis] = d[enterAxis] > 0.0f ? -1.0f : 1.0f;
        return true;
    }

    // Bullet's own ray test for shapes without an exact one here. It only reads the object but
    // takes it non-const, as Bullet's world ray test does with broadphase client objects.
    bool convexCast(const btCollisionObject& object, btScalar& t, btVector3& n) const {
        const btVector3 to = from + direction * t;
        btCollisionWorld::ClosestRayResultCallback result(from, to);
        btCollisionWorld::rayTestSingle(
            btTransform(btQuaternion::getIdentity(), from),
            btTransform(btQuaternion::getIdentity(), to), const_cast<btCollisionObject*>(&object),
            object.getCollisionShape(), object.getWorldTransform(), result);
        if (!result.hasHit()) return false;
        t *= result.m_closestHitFraction;
        n = result.m_hitNormalWorld * object.getWorldTransform().getBasis(); // into shape space
        return true;
    }

    btVector3 from, direction;
    btScalar nearest;
    uint32_t mask;
    const btCollisionObject* hit = nullptr;
    btVector3 normal{0, 0, 0};
};

class BulletPhysics final : public PhysicsBackend, TriggerPairs {
  public:
    BulletPhysics()
        : dispatcher_(&configuration_),
          world_(&dispatcher_, &broadphase_, &solver_, &configuration_, *this) {
        world_.setGravity(btVector3(0.0f, kGravity, 0.0f));
        // Poses only change by a whole step or by setPose, so one box per object is exact.
        world_.getDispatchInfo().m_useContinuous = false;
        // Flying bodies leave their tree boxes every step. Pairing all moved boxes once per step,
        // and fattening each box a quarter of its size ahead along its motion, costs less than
        // re-pairing every box on its own (measured by BM_BulletStep30 against BM_BulletRayFan80:
        // fatter boxes make rays visit more of the tree).
        broadphase_.m_deferedcollide = true;
        broadphase_.setVelocityPrediction(0.25f);
    }

    ~BulletPhysics() override {
        for (uint32_t i = 0; i < bodies_.size(); ++i)
            if (bodies_.live(i) && bodies_[i].enabled) {
                btCollisionObject* object = bodies_[i].object.get();
                pairs_.removeOverlappingPairsContainingProxy(object->getBroadphaseHandle(),
                                                             &dispatcher_);
                world_.removeCollisionObject(object);
            }
    }

    BodyId create(const BodyDesc& desc) override {
        const uint32_t index = bodies_.acquire();
        Body& body = bodies_[index];
        MV_ASSERT(!body.object && !body.shape, "a free body slot still holds its object");
        body.shape = makeShape(desc.shape, desc.scale);
        body.centerOffset = desc.shape.center * desc.scale;
        body.user = desc.user;
        body.trigger = desc.trigger;
        body.kinematic = desc.dynamic && desc.kinematic;
        body.enabled = true;

        if (desc.dynamic) {
            const float mass = desc.mass > 0.0f ? desc.mass : 1.0f;
            btVector3 inertia(0.0f, 0.0f, 0.0f);
            body.shape->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, body.shape.get(), inertia);
            auto rigid = std::make_unique<btRigidBody>(info);
            body.rigid = rigid.get();
            body.object = std::move(rigid);
        } else {
            body.rigid = nullptr;
            body.object = std::make_unique<btCollisionObject>();
            body.object->setCollisionShape(body.shape.get());
        }

        btCollisionObject& object = *body.object;
        int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (!desc.dynamic) flags |= btCollisionObject::CF_STATIC_OBJECT;
        if (body.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        object.setCollisionFlags(flags);
        // Nothing ever sleeps: a sleeping body would ignore forces and be skipped by triggers.
        object.forceActivationState(DISABLE_DEACTIVATION);
        object.setUserIndex(static_cast<int>(index));
        object.setUserIndex2(static_cast<int>(1u << std::clamp(desc.layer, 0, 31)));
        writePose(body, desc.position, desc.rotation);

        addToWorld(body);
        ++liveCount_;
        return {index, bodies_.generation(index)};
    }

    void destroy(BodyId id) override {
        Body* body = find(id);
        if (!body) return;
        if (body->enabled) removeFromWorld(id.index, *body);
        body->object.reset();
        body->shape.reset();
        body->rigid = nullptr;
        body->user = nullptr;
        bodies_.release(id.index);
        --liveCount_;
    }

    void setEnabled(BodyId id, bool enabled) override {
        Body* body = find(id);
        if (!body || body->enabled == enabled) return;
        body->enabled = enabled;
        if (enabled)
            addToWorld(*body);
        else
            removeFromWorld(id.index, *body);
    }

    void setKinematic(BodyId id, bool kinematic) override {
        Body* body = find(id);
        if (!body || !body->rigid || body->kinematic == kinematic) return;
        btRigidBody& rigid = *body->rigid;
        body->kinematic = kinematic;
        int flags = rigid.getCollisionFlags();
        flags = kinematic ? (flags | btCollisionObject::CF_KINEMATIC_OBJECT)
                          : (flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        rigid.setCollisionFlags(flags);
        rigid.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        rigid.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        rigid.clearForces();
        // A body added to the world as kinematic never received the world's gravity.
        if (!kinematic) rigid.setGravity(btVector3(0.0f, kGravity, 0.0f));
    }

    void setPose(BodyId id, const glm::vec3& position, const glm::quat& rotation) override {
        Body* body = find(id);
        if (!body) return;
        writePose(*body, position, rotation);
        // Rays cast before the next step must see the body where it now is.
        if (body->enabled) world_.updateSingleAabb(body->object.get());
    }

    void getPose(BodyId id, glm::vec3& position, glm::quat& rotation) const override {
        const Body* body = find(id);
        if (!body) {
            position = glm::vec3(0.0f);
            rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
            return;
        }
        const btTransform& transform = body->object->getWorldTransform();
        rotation = toGlm(transform.getRotation());
        position = toGlm(transform.getOrigin()) - rotation * body->centerOffset;
    }

    void addForce(BodyId id, const glm::vec3& force) override {
        if (btRigidBody* rigid = simulated(id)) rigid->applyCentralForce(toBt(force));
    }

    void addTorque(BodyId id, const glm::vec3& torque) override {
        if (btRigidBody* rigid = simulated(id)) rigid->applyTorque(toBt(torque));
    }

    glm::vec3 velocity(BodyId id) const override {
        const Body* body = find(id);
        return body && body->rigid ? toGlm(body->rigid->getLinearVelocity()) : glm::vec3(0.0f);
    }

    void setVelocity(BodyId id, const glm::vec3& v) override {
        Body* body = find(id);
        if (body && body->rigid && !body->kinematic) body->rigid->setLinearVelocity(toBt(v));
    }

    glm::vec3 angularVelocity(BodyId id) const override {
        const Body* body = find(id);
        return body && body->rigid ? toGlm(body->rigid->getAngularVelocity()) : glm::vec3(0.0f);
    }

    const std::vector<TriggerEnter>& step(float dt) override {
        enters_.clear();
        if (!(dt > 0.0f)) return enters_;
        world_.stepSimulation(dt, 0);
        collectTriggerEnters();
        return enters_;
    }

    std::optional<RayHit> rayCast(const glm::vec3& origin, const glm::vec3& direction,
                                  float maxDistance, uint32_t layerMask) const override {
        const float length = glm::length(direction);
        if (!(length > 0.0f) || !(maxDistance > 0.0f) || layerMask == 0) return std::nullopt;
        const float distance = std::min(maxDistance, kMaxRayLength);
        const btVector3 from = toBt(origin);
        const btVector3 unit = toBt(direction / length);
        NearestRay ray(from, unit, distance, layerMask);
        broadphase_.rayTest(from, from + unit * distance, ray);
        if (!ray.hit) return std::nullopt;

        const auto index = static_cast<uint32_t>(ray.hit->getUserIndex());
        MV_ASSERT(bodies_.live(index) && bodies_[index].object.get() == ray.hit,
                  "a ray hit an object that is no live body");
        const Body& body = bodies_[index];
        RayHit hit;
        hit.point = toGlm(from + unit * ray.nearest);
        hit.normal = toGlm(ray.normal);
        hit.distance = ray.nearest;
        hit.body = {index, bodies_.generation(index)};
        hit.user = body.user;
        return hit;
    }

    bool anyInBox(const glm::vec3& lo, const glm::vec3& hi, uint32_t layerMask) const override {
        // The same candidates a ray sees: in the broadphase, on a layer of the mask, and judged
        // by the body's exact box.
        struct Any : btBroadphaseAabbCallback {
            btVector3 lo, hi;
            uint32_t mask = 0;
            bool found = false;
            bool process(const btBroadphaseProxy* proxy) override {
                const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (found || (static_cast<uint32_t>(object->getUserIndex2()) & mask) == 0)
                    return true;
                found = TestAabbAgainstAabb2(lo, hi, proxy->m_aabbMin, proxy->m_aabbMax);
                return true;
            }
        } any;
        any.lo = toBt(lo);
        any.hi = toBt(hi);
        any.mask = layerMask;
        broadphase_.aabbTest(any.lo, any.hi, any);
        return any.found;
    }

    void setLayer(BodyId id, int layer) override {
        if (Body* body = find(id))
            body->object->setUserIndex2(static_cast<int>(1u << std::clamp(layer, 0, 31)));
    }

    size_t bodyCount() const override { return liveCount_; }

  private:
    struct Body {
        std::unique_ptr<btConvexInternalShape> shape;
        std::unique_ptr<btCollisionObject> object; // a btRigidBody when dynamic
        btRigidBody* rigid = nullptr;              // same object, or null for a plain collider
        glm::vec3 centerOffset{0.0f}; // shape centre in body space, scaled; Bullet's origin
        void* user = nullptr;
        bool enabled = false;
        bool kinematic = false;
        bool trigger = false;
        size_t listIndex = 0; // in triggers_ or others_, while in the world
    };

    Body* find(BodyId id) { return bodies_.find(id.index, id.generation); }
    const Body* find(BodyId id) const { return const_cast<BulletPhysics*>(this)->find(id); }

    // The rigid body that forces act on: live, dynamic, enabled and not kinematic.
    btRigidBody* simulated(BodyId id) {
        Body* body = find(id);
        return body && body->rigid && body->enabled && !body->kinematic ? body->rigid : nullptr;
    }

    // Bullet places the shape's centre at the object origin, so the body pose is offset from it.
    void writePose(Body& body, const glm::vec3& position, const glm::quat& rotation) {
        const btQuaternion q = toBt(rotation);
        btTransform transform(q, toBt(position) + quatRotate(q, toBt(body.centerOffset)));
        if (body.rigid) {
            body.rigid->setCenterOfMassTransform(transform);
        } else {
            body.object->setWorldTransform(transform);
            body.object->setInterpolationWorldTransform(transform);
        }
    }

    void addToWorld(Body& body) {
        auto& list = body.trigger ? triggers_ : others_;
        body.listIndex = list.size();
        list.push_back(body.object.get());
        const int group = body.trigger ? kGroupTrigger : kGroupBody;
        const int mask = body.trigger ? kGroupBody : kGroupTrigger;
        if (body.rigid) {
            world_.addRigidBody(body.rigid, group, mask);
            body.rigid->setGravity(btVector3(0.0f, body.kinematic ? 0.0f : kGravity, 0.0f));
        } else {
            world_.addCollisionObject(body.object.get(), group, mask);
        }
    }

    // Leaving the world also ends every overlap the body had, so coming back inside a trigger
    // reports a new enter.
    void removeFromWorld(uint32_t index, Body& body) {
        pairs_.removeOverlappingPairsContainingProxy(body.object->getBroadphaseHandle(),
                                                     &dispatcher_);
        world_.removeCollisionObject(body.object.get());
        if (body.rigid) body.rigid->clearForces();
        // Out of its list in constant time: the last one takes its place.
        auto& list = body.trigger ? triggers_ : others_;
        MV_ASSERT(body.listIndex < list.size() && list[body.listIndex] == body.object.get(),
                  "a body out of place in its list");
        btCollisionObject* last = list.back();
        list[body.listIndex] = last;
        bodies_[static_cast<uint32_t>(last->getUserIndex())].listIndex = body.listIndex;
        list.pop_back();
        std::erase_if(overlaps_, [index](uint64_t key) {
            return static_cast<uint32_t>(key >> 32) == index || static_cast<uint32_t>(key) == index;
        });
    }

    // A trigger and a body are a pair while their broadphase boxes (fattened along the motion)
    // intersect, as in Bullet's own pair search; the narrow phase then runs for each pair.
    void collideTriggers() override {
        struct Apart : btOverlapCallback {
            bool processOverlap(btBroadphasePair& pair) override {
                const auto* a = static_cast<const btDbvtProxy*>(pair.m_pProxy0);
                const auto* b = static_cast<const btDbvtProxy*>(pair.m_pProxy1);
                return !Intersect(a->leaf->volume, b->leaf->volume);
            }
        } apart;
        pairs_.processAllOverlappingPairs(&apart, &dispatcher_);
        // Bullet's pair search also keeps the ray tree balanced; a pass a step, as it does.
        btDbvt& tree = broadphase_.m_sets[0];
        tree.optimizeIncremental(1 + tree.m_leaves * broadphase_.m_dupdates / 100);
        for (btCollisionObject* trigger : triggers_) {
            auto* t = static_cast<btDbvtProxy*>(trigger->getBroadphaseHandle());
            for (btCollisionObject* other : others_) {
                auto* o = static_cast<btDbvtProxy*>(other->getBroadphaseHandle());
                if (!(t->m_collisionFilterMask & o->m_collisionFilterGroup) ||
                    !(o->m_collisionFilterMask & t->m_collisionFilterGroup))
                    continue;
                if (Intersect(t->leaf->volume, o->leaf->volume)) pairs_.addOverlappingPair(t, o);
            }
        }
        dispatcher_.dispatchAllCollisionPairs(&pairs_, world_.getDispatchInfo(), &dispatcher_);
    }

    // Overlaps are read from the contact manifolds of trigger pairs (the only pairs the filter
    // lets through). A pair counts as overlapping when any contact point has penetration.
    void collectTriggerEnters() {
        current_.clear();
        const int manifolds = dispatcher_.getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            const btPersistentManifold* manifold = dispatcher_.getManifoldByIndexInternal(i);
            bool touching = false;
            for (int c = 0; c < manifold->getNumContacts() && !touching; ++c)
                touching = manifold->getContactPoint(c).getDistance() < 0.0f;
            if (!touching) continue;
            auto a = static_cast<uint32_t>(manifold->getBody0()->getUserIndex());
            auto b = static_cast<uint32_t>(manifold->getBody1()->getUserIndex());
            MV_ASSERT(bodies_.live(a) && bodies_.live(b), "a contact of a body that is gone");
            if (!bodies_[a].trigger) std::swap(a, b);
            if (!bodies_[a].trigger || bodies_[b].trigger) continue;
            current_.push_back((uint64_t{a} << 32) | b);
        }
        std::sort(current_.begin(), current_.end());
        current_.erase(std::unique(current_.begin(), current_.end()), current_.end());

        // Both lists are sorted by (trigger index, body index): new pairs come out in that order.
        auto old = overlaps_.begin();
        for (uint64_t key : current_) {
            while (old != overlaps_.end() && *old < key)
                ++old;
            if (old != overlaps_.end() && *old == key) continue;
            const auto t = static_cast<uint32_t>(key >> 32);
            const auto o = static_cast<uint32_t>(key);
            enters_.push_back({BodyId{t, bodies_.generation(t)}, BodyId{o, bodies_.generation(o)},
                               bodies_[t].user, bodies_[o].user});
        }
        overlaps_.swap(current_);
    }

    btDefaultCollisionConfiguration configuration_;
    btCollisionDispatcher dispatcher_;
    mutable btDbvtBroadphase broadphase_;        // its ray test keeps a traversal stack inside
    btSequentialImpulseConstraintSolver solver_; // required by the world, never has work
    FlyingWorld world_;

    SlotMap<Body> bodies_;
    size_t liveCount_ = 0;

    // Trigger pairs and their narrow phase, outside the broadphase's own pair cache.
    btHashedOverlappingPairCache pairs_;
    std::vector<btCollisionObject*> triggers_; // in the world
    std::vector<btCollisionObject*> others_;   // in the world, not triggers
    std::vector<uint64_t> overlaps_;           // (trigger << 32 | body) pairs overlapping, sorted
    std::vector<uint64_t> current_;            // scratch for the step being collected
    std::vector<TriggerEnter> enters_;
};

} // namespace

std::unique_ptr<PhysicsBackend> makeBulletPhysics() {
    return std::make_unique<BulletPhysics>();
}

} // namespace mv
