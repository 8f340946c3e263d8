/*
 * Carries components into the physics backend: a collider describes itself once as a body, keeps
 * the returned id, and afterwards switches, moves or destroys that body through it. A RigidBody
 * holds no id of its own; its calls go through the first collider on its object and do nothing, or
 * return zero, while there is no body. Mass, scale and the trigger flag are read here only at
 * creation.
 */
#include "engine/physics.h"

#include "engine/world.h"

#include <algorithm>

namespace mv {

// ---- Collider ---------------------------------------------------------------------------

RigidBody* Collider::rigidBody() const {
    // Only a found body is cached; a null result is looked up again on the next call.
    if (!rigidBody_) rigidBody_ = gameObject().getComponent<RigidBody>();
    return rigidBody_;
}

void Collider::onCreate() {
    RigidBody* rb = rigidBody();
    BodyDesc desc;
    desc.shape = shape();
    desc.position = transform().position();
    desc.rotation = transform().rotation();
    desc.scale = transform().lossyScale();
    desc.dynamic = rb != nullptr;
    desc.mass = rb ? rb->mass : 0.0f;
    desc.kinematic = rb && rb->isKinematic();
    desc.trigger = isTrigger;
    desc.layer = gameObject().layer;
    // A raw pointer that comes back in hits and trigger events, so the body must not outlive this
    // collider; onDestroy destroys it.
    desc.user = this;
    body_ = world().physics().create(desc);
    // Records the pose and layer the backend already holds.
    pushedPosition_ = desc.position;
    pushedRotation_ = desc.rotation;
    pushedLayer_ = desc.layer;
    world().registerCollider(this);
}

void Collider::onEnable() {
    applyEnabled();
}

void Collider::onDisable() {
    if (body_) world().physics().setEnabled(body_, false);
}

void Collider::onDestroy() {
    world().unregisterCollider(this);
    if (body_) world().physics().destroy(body_);
    body_ = {};
}

void Collider::setColliderEnabled(bool on) {
    on_ = on;
    applyEnabled();
}

void Collider::applyEnabled() {
    if (!body_) return;
    // Both switches must be on, so reactivating the object does not revive a collider that
    // setColliderEnabled turned off.
    bool live = on_ && isActiveAndEnabled();
    if (live) {
        // It may have been moved while switched off.
        world().physics().setPose(body_, transform().position(), transform().rotation());
        pushedPosition_ = transform().position();
        pushedRotation_ = transform().rotation();
    }
    world().physics().setEnabled(body_, live);
}

ShapeDesc SphereCollider::shape() const {
    ShapeDesc s;
    s.kind = ShapeKind::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

ShapeDesc CapsuleCollider::shape() const {
    ShapeDesc s;
    s.kind = ShapeKind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    s.axis = direction;
    return s;
}

ShapeDesc BoxCollider::shape() const {
    ShapeDesc s;
    s.kind = ShapeKind::Box;
    s.center = center;
    // The backend takes half sizes: a size of 1 gives half extents of 0.5.
    s.halfExtents = size * 0.5f;
    return s;
}

// ---- RigidBody --------------------------------------------------------------------------

Collider* RigidBody::collider() const {
    for (const auto& c : gameObject().components())
        if (Collider* collider = c->asCollider()) return collider;
    return nullptr;
}

void RigidBody::setKinematic(bool kinematic) {
    // Stored even when no body exists yet, because onCreate reads the flag when it builds one.
    kinematic_ = kinematic;
    if (Collider* c = collider(); c && c->body())
        world().physics().setKinematic(c->body(), kinematic);
}

void RigidBody::addForce(const glm::vec3& force) {
    if (Collider* c = collider(); c && c->body()) world().physics().addForce(c->body(), force);
}

void RigidBody::addTorque(const glm::vec3& torque) {
    if (Collider* c = collider(); c && c->body()) world().physics().addTorque(c->body(), torque);
}

glm::vec3 RigidBody::velocity() const {
    Collider* c = collider();
    return c && c->body() ? world().physics().velocity(c->body()) : glm::vec3(0.0f);
}

void RigidBody::setVelocity(const glm::vec3& v) {
    if (Collider* c = collider(); c && c->body()) world().physics().setVelocity(c->body(), v);
}

glm::vec3 RigidBody::angularVelocity() const {
    Collider* c = collider();
    return c && c->body() ? world().physics().angularVelocity(c->body()) : glm::vec3(0.0f);
}

} // namespace mv
