#pragma once
// The rigid-body simulation behind RigidBody and the colliders. Bodies are addressed by
// plain ids; the engine layer maps them to its objects through `user`.
// Units: metres, kilograms, seconds. Gravity (0, -9.81, 0).

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <memory_resource>
#include <optional>
#include <vector>

namespace mv {

struct BodyId {
    uint32_t index = 0;
    uint32_t generation = 0; // 0 never names a live body
    explicit operator bool() const { return generation != 0; }
    bool operator==(const BodyId&) const = default;
};

enum class ShapeKind { Sphere, Capsule, Box };

struct ShapeDesc {
    ShapeKind kind = ShapeKind::Sphere;
    glm::vec3 center{0.0f};      // offset from the body origin, in body space
    float radius = 0.5f;         // sphere, capsule
    float height = 2.0f;         // capsule: total height including both caps
    int axis = 1;                // capsule: 0 = x, 1 = y, 2 = z
    glm::vec3 halfExtents{0.5f}; // box
};

struct BodyDesc {
    ShapeDesc shape;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f}; // applied to the shape once, at creation
    float mass = 1.0f;
    bool dynamic = true;    // false: a collider without a rigid body (static, moved by hand)
    bool kinematic = false; // dynamic bodies only: holds its place, ignores forces
    bool trigger = false;   // reports entering bodies, pushes nothing
    int layer = 0;          // 0..31, for ray layer masks
    void* user = nullptr;   // handed back in hits and trigger events
};

struct RayHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    BodyId body;
    void* user = nullptr;
};

struct TriggerEnter {
    BodyId trigger;
    BodyId other;
    void* triggerUser = nullptr;
    void* otherUser = nullptr;
};

class PhysicsBackend {
  public:
    virtual ~PhysicsBackend() = default;

    virtual BodyId create(const BodyDesc& desc) = 0;
    virtual void destroy(BodyId id) = 0;

    // A switched-off body is seen by no ray and no trigger and is not simulated.
    virtual void setEnabled(BodyId id, bool enabled) = 0;
    // Back to simulated: velocity is zero.
    virtual void setKinematic(BodyId id, bool kinematic) = 0;
    virtual void setPose(BodyId id, const glm::vec3& position, const glm::quat& rotation) = 0;
    virtual void getPose(BodyId id, glm::vec3& position, glm::quat& rotation) const = 0;

    // Continuous-force mode: acts over the next fixed step only (dv = F * step / m).
    virtual void addForce(BodyId id, const glm::vec3& force) = 0;
    // dw = I^-1 * torque * step. Angular speed is capped at 7 rad/s.
    virtual void addTorque(BodyId id, const glm::vec3& torque) = 0;
    virtual glm::vec3 velocity(BodyId id) const = 0;
    virtual void setVelocity(BodyId id, const glm::vec3& v) = 0;
    virtual glm::vec3 angularVelocity(BodyId id) const = 0;

    // One fixed step of `dt` seconds. Returns the trigger overlaps that began in this step,
    // each pair once per beginning of overlap, in a deterministic order.
    virtual const std::pmr::vector<TriggerEnter>& step(float dt) = 0;

    // Nearest hit along the ray within maxDistance, on layers in layerMask (bit n = layer n).
    virtual std::optional<RayHit> rayCast(const glm::vec3& origin, const glm::vec3& direction,
                                          float maxDistance, uint32_t layerMask) const = 0;

    // False when no body on a layer in layerMask has its box overlapping [lo, hi]: then no ray
    // that stays inside that box can hit anything. A backend that cannot tell answers true.
    virtual bool anyInBox(const glm::vec3& /*lo*/, const glm::vec3& /*hi*/,
                          uint32_t /*layerMask*/) const {
        return true;
    }

    // Moves a body to another layer (0..31) for later ray casts.
    virtual void setLayer(BodyId id, int layer) = 0;

    virtual size_t bodyCount() const = 0;
};

} // namespace mv
