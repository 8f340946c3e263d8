#include "effects/animManager.h"

#include "engine/render.h"
#include "engine/world.h"
#include "state/names.h"

#include <algorithm>

void animManager::onStart() {
    startRoutine(moveWait());
    startRoutine(sizeIncreaser());
}

void animManager::onUpdate() {
    // Asked every frame; the first request, on the first frame, is the one that counts.
    world().destroy(&gameObject(), kLifetime);
}

mv::Routine animManager::moveWait() {
    co_await mv::realtimeSeconds(kHoldTime);
    const std::string& n = gameObject().name;
    if (n == names::kSixtySeconds || n == names::kHundredTwentySeconds)
        startRoutine(goSpawn());
    else
        startRoutine(mover());
}

float animManager::popShare(float from, float t) {
    const float x = std::clamp(t / kPopTime, 0.0f, 1.0f);
    constexpr float kRise = 0.35f; // the share of the pop spent swelling to its top
    if (x < kRise) {
        const float u = x / kRise;
        return from + (kPopPeak - from) * (1.0f - (1.0f - u) * (1.0f - u));
    }
    const float u = (x - kRise) / (1.0f - kRise);
    return kPopPeak + (1.0f - kPopPeak) * u * u * (3.0f - 2.0f * u);
}

mv::Routine animManager::sizeIncreaser() {
    if (popFrom > 0.0f) {
        float t = 0.0f;
        scaLe = kFullScale * popFrom;
        transform().setLocalScale(glm::vec3(scaLe));
        while (t < kPopTime) {
            co_await mv::seconds(0.001);
            t += world().deltaTime();
            scaLe = kFullScale * popShare(popFrom, t);
            transform().setLocalScale(glm::vec3(scaLe));
        }
        co_return;
    }
    while (scaLe < kFullScale) {
        co_await mv::seconds(0.001);
        scaLe += world().deltaTime() * kGrowthRate;
        transform().setLocalScale(glm::vec3(scaLe));
    }
}

mv::Routine animManager::mover() {
    for (;;) {
        co_await mv::seconds(0.01);
        const float dt = world().deltaTime();
        transform().translate({0.0f, dt / 2.0f * moveSpeed, 0.0f});
        alpha -= dt * kFadeRate;
        // The opacity runs on below 0; the renderer is given no less than 0, since a negative
        // alpha would lighten what lies behind instead of hiding the sprite.
        if (auto* s = gameObject().getComponent<mv::SpriteRenderer>())
            s->color.a = std::max(alpha, 0.0f);
    }
}

mv::Routine animManager::goSpawn() {
    co_await mv::seconds(2.0);
    if (mv::GameObject* c = transform().child(0)) {
        c->setActive(true);
        c->transform().setPosition({0.0f, 0.0f, 40.0f});
    }
}
