/*
 * Implements the transform tree with its cached world matrices, and the object and component calls
 * that pass work to the World and its scheduler. Changing a local value or the parent marks the
 * transform and those below it dirty and reports the object to the World; nothing is recomputed
 * until a world value is read. World-space setters convert through the parent and end in the local
 * setters, so each change takes that same path. Activation, enabling and timed calls are not
 * decided here but forwarded.
 */
#include "engine/object.h"

#include "engine/world.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace mv {

// ---- Transform --------------------------------------------------------------------------

void Transform::touched() {
    markDirty();
    // Reported even if the transform was already dirty. Only this object is reported, not the
    // children that markDirty reaches.
    owner_.noteMoved();
}

void Transform::markDirty() {
    if (dirty_) return;
    dirty_ = true;
    for (GameObject* child : children_)
        child->transform().markDirty();
}

void Transform::refresh() const {
    if (!dirty_) return;
    // Scale applies first, then rotation, then translation. The point (1,0,0) with scale 2, a
    // quarter turn about z and position (5,0,0) goes to (2,0,0), (0,2,0) and then (5,2,0).
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position_) * glm::mat4_cast(rotation_) *
                  glm::scale(glm::mat4(1.0f), scale_);
    if (parent_) {
        const Transform& up = parent_->transform();
        // Reading the parent's matrix refreshes the parent first. That keeps a clean transform
        // from sitting under a dirty one, which the early return in markDirty depends on.
        worldMatrix_ = up.localToWorld() * m;
        worldRotation_ = up.rotation() * rotation_;
    } else {
        worldMatrix_ = m;
        worldRotation_ = rotation_;
    }
    // The inverse is costly and often not needed, so it is only invalidated here and rebuilt by
    // worldToLocal, which refreshes before it tests the flag.
    inverseValid_ = false;
    dirty_ = false;
}

const glm::mat4& Transform::worldToLocal() const {
    refresh();
    if (!inverseValid_) {
        worldInverse_ = glm::inverse(worldMatrix_);
        inverseValid_ = true;
    }
    return worldInverse_;
}

void Transform::setLocalPosition(const glm::vec3& p) {
    position_ = p;
    touched();
}

void Transform::setLocalRotation(const glm::quat& q) {
    rotation_ = q;
    touched();
}

void Transform::setLocalScale(const glm::vec3& s) {
    scale_ = s;
    touched();
}

glm::mat4 Transform::localToWorld() const {
    refresh();
    return worldMatrix_;
}

// Goes through the parent's matrix alone, so reading the position of an object that just moved
// does not rebuild its own.
glm::vec3 Transform::position() const {
    if (!parent_) return position_;
    return glm::vec3(parent_->transform().localToWorld() * glm::vec4(position_, 1.0f));
}

glm::quat Transform::rotation() const {
    if (!parent_) return rotation_;
    refresh();
    return worldRotation_;
}

// Multiplies scales axis by axis and ignores rotation, so it is only approximate when a rotated
// child has an unevenly scaled parent.
glm::vec3 Transform::lossyScale() const {
    return parent_ ? parent_->transform().lossyScale() * scale_ : scale_;
}

void Transform::setPosition(const glm::vec3& world) {
    if (!parent_) {
        setLocalPosition(world);
        return;
    }
    // The parent's inverse is kept with its world matrix: pieces under one still parent are
    // placed from the physics every step.
    const glm::mat4& inv = parent_->transform().worldToLocal();
    setLocalPosition(glm::vec3(inv * glm::vec4(world, 1.0f)));
}

void Transform::setRotation(const glm::quat& world) {
    if (!parent_) {
        setLocalRotation(world);
        return;
    }
    // World rotation is parent times local, so the parent's is undone on the left: a parent at 30
    // degrees about z and a wanted 90 leave 60 locally.
    setLocalRotation(glm::inverse(parent_->transform().rotation()) * world);
}

void Transform::translate(const glm::vec3& local) {
    setPosition(position() + rotation() * local);
}

void Transform::setParent(GameObject* parent) {
    if (parent_ == parent) return;
    // Leaving the old list before joining the new one keeps the object in one child list at most.
    if (parent_) {
        auto& siblings = parent_->transform().children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &owner_), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->transform().children_.push_back(&owner_);
    touched();
}

// ---- GameObject -------------------------------------------------------------------------

GameObject::GameObject(World& world, std::string n) : name(std::move(n)), world_(world) {}

// The name's room goes to the next object's name (see World::create).
GameObject::~GameObject() {
    giveBackString(name);
    giveBackString(tag);
}

bool GameObject::activeInHierarchy() const {
    // One inactive ancestor is enough to make the whole branch below it inactive.
    for (const GameObject* o = this; o; o = o->transform_.parent())
        if (!o->active_) return false;
    return true;
}

void GameObject::setActive(bool active) {
    world_.setObjectActive(this, active);
}

bool GameObject::destroyRequested() const {
    return pendingDestroy_ || removed_;
}

void GameObject::noteMoved() {
    world_.transformMoved(this);
}

Component* GameObject::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The back pointer and ownership are set before the World is told, because the component's
    // gameObject() and world() go through object_. The raw pointer stays good if the list grows,
    // since only the owning pointers move.
    raw->object_ = this;
    components_.push_back(std::move(c));
    world_.componentAdded(raw);
    return raw;
}

// ---- Component --------------------------------------------------------------------------

Component::Component() = default;
Component::~Component() = default;

void Component::setEnabled(bool enabled) {
    world().setComponentEnabled(this, enabled);
}

uint64_t Component::startRoutine(Routine routine) {
    // Routines run only on active objects: one started elsewhere ends unrun with `routine`.
    if (!object_->activeInHierarchy() || object_->removed()) return 0;
    return world().scheduler().start(this, std::move(routine));
}

void Component::stopRoutine(uint64_t id) {
    world().scheduler().stop(id);
}

void Component::stopAllRoutines() {
    world().scheduler().stopAllOf(this);
}

namespace {
void noMethodToSchedule(World& world, std::string_view name) {
    world.log("no method \"" + std::string(name) + "\" to schedule");
}
} // namespace

void Component::schedule(std::string_view name, double delay) {
    // A period of 0.0 with false means a single call. Unlike startRoutine there is no check that
    // the object is active, and an unknown name only logs a line.
    if (!world().scheduler().call(this, name, delay, 0.0, false)) noMethodToSchedule(world(), name);
}

void Component::scheduleRepeating(std::string_view name, double first, double every) {
    if (!world().scheduler().call(this, name, first, every, true))
        noMethodToSchedule(world(), name);
}

void Component::cancelScheduled() {
    // No name given means all of this component's scheduled calls.
    world().scheduler().cancel(this, std::nullopt);
}

void Component::cancelScheduled(std::string_view name) {
    world().scheduler().cancel(this, name);
}

bool Component::isScheduled(std::string_view name) const {
    return world().scheduler().isScheduled(this, name);
}

const Component::Method* Component::findMethod(std::string_view name) const {
    // Searched in order of registration, so the first of two methods with the same name is the one
    // found.
    for (const auto& m : methods_)
        if (m->name == name) return m.get();
    return nullptr;
}

} // namespace mv
