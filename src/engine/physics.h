#pragma once
// Rigid bodies and colliders as components. One collider is one simulated shape; an object
// with a RigidBody is simulated (dynamic), one without is moved only by its transform.

#include "engine/object.h"
#include "engine/physics_backend.h"

#include <cstdint>
#include <glm/glm.hpp>

namespace mv {

class RigidBody;

class Collider : public Component {
  public:
    bool isTrigger = false;

    // A switched-off collider is seen by no ray and no trigger.
    void setColliderEnabled(bool on);
    bool colliderEnabled() const { return on_; }
    BodyId body() const { return body_; }
    RigidBody* rigidBody() const;
    virtual ShapeDesc shape() const = 0;
    Collider* asCollider() final { return this; }

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    friend class World;
    friend class RigidBody;
    BodyId body_;
    bool on_ = true;
    glm::vec3 pushedPosition_{0.0f};
    glm::quat pushedRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    int pushedLayer_ = 0;
    size_t registryIndex_ = SIZE_MAX; // in the World's list of colliders
    // Components stay on their object until it goes, so once found the body is kept.
    mutable RigidBody* rigidBody_ = nullptr;
    void applyEnabled();
};

class SphereCollider final : public Collider {
  public:
    glm::vec3 center{0.0f};
    float radius = 0.5f;
    ShapeDesc shape() const override;
};

class CapsuleCollider final : public Collider {
  public:
    glm::vec3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1; // 0 = x, 1 = y, 2 = z
    ShapeDesc shape() const override;
};

class BoxCollider final : public Collider {
  public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    ShapeDesc shape() const override;
};

class RigidBody final : public Component {
  public:
    float mass = 1.0f;

    bool isKinematic() const { return kinematic_; }
    void setKinematic(bool kinematic);
    void setKinematicAtStart(bool kinematic) { kinematic_ = kinematic; } // content, before create
    // Continuous-force mode: acts over the next fixed step only.
    void addForce(const glm::vec3& force);
    void addTorque(const glm::vec3& torque);
    glm::vec3 velocity() const;
    void setVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;

  private:
    bool kinematic_ = false;
    Collider* collider() const;
};

} // namespace mv
