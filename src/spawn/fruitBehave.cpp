#include "spawn/fruitBehave.h"

#include "engine/world.h"
#include "state/names.h"

bool isBonusTag(std::string_view tag) {
    return tag == tags::kFreezeBanana || tag == tags::kFrenzyBanana || tag == tags::kDoubleScore;
}

void fruitBehave::onCreate() {
    loopOnce = true;
    // "Apple(Clone)" -> "Apple": a regular fruit is known by its name equalling its tag.
    std::pmr::string& name = gameObject().name;
    if (!isBonusTag(gameObject().tag) && name.size() >= 7) name.erase(name.size() - 7);
}

void fruitBehave::onStart() {
    mv::Random& r = world().random();
    force = r.rangeFloat(4.0f, 6.3f) * 100.0f;
    torque = static_cast<float>(r.rangeInt(50, 90));
    rb = gameObject().getComponent<mv::RigidBody>();
    if (rb) rb->addTorque(glm::vec3(torque));
    if (isBonusTag(gameObject().tag)) return;
    float x = transform().position().x;
    if (x == 0.0f) return;
    glm::vec2 dir = x > 0.0f ? glm::vec2(-0.3f, 1.2f) : glm::vec2(0.3f, 1.2f);
    if (rb) rb->addForce({dir.x * force, dir.y * force, 0.0f});
}

void fruitBehave::onUpdate() {
    // Asked every frame; the earliest request falls due, so the object lives a fixed time
    // from its first frame.
    world().destroy(&gameObject(), gameObject().tag == tags::kBomb ? 5.0 : 3.5);
}
