#include "blade/sliceManager.h"

#include "blade/BladeController.h"
#include "blade/Controller.h"
#include "blade/timeController.h"
#include "engine/game_services.h"
#include "engine/render.h"
#include "engine/world.h"
#include "screens/UIManager.h"
#include "state/globalValue.h"
#include "state/modes.h"
#include "state/names.h"

namespace {
// The scene's blade as findObjectOfType<BladeController> finds it (the earliest active object
// that has one), looked for by its two final classes: a check of each component's class, where
// the base class would cost a dynamic_cast of every component of every object before it.
BladeController* findBlade(const mv::World& w) {
    BladeController* found = nullptr;
    w.forEachObject([&](mv::GameObject& o) {
        if (found || !o.activeInHierarchy()) return;
        if (auto* c = o.getComponent<Controller>())
            found = c;
        else if (auto* t = o.getComponent<timeController>())
            found = t;
    });
    return found;
}
} // namespace

void sliceManager::onCreate() {
    mv::World& w = world();
    aSource = gameObject().getComponent<mv::AudioSource>();
    scn = w.activeScene();
    const ModeInfo* mode = modeForScene(scn);
    if (mode && *mode->justCut) {
        if (*mode->doubleRunning) {
            // Every piece adds while the flag stays set: two per fruit.
            if (auto* blade = findBlade(w)) blade->doubleInt += 1;
        } else {
            int32_t* score = mode->score;
            *score += 1;
            // Each game reports its final score once, at its end (Controller, timeCounter).
            mv::GameServices* services = w.services().gameServices;
            int best = w.getInt(mode->bestKey);
            const char* unlock = best == mode->firstThreshold    ? mode->firstAchievement
                                 : best == mode->secondThreshold ? mode->secondAchievement
                                                                 : nullptr;
            if (unlock) {
                w.log("level" + std::to_string(*score));
                if (services) {
                    (void)services->achievementId(unlock);
                    services->unlock(unlock);
                }
                w.count("unlocks");
            }
            *mode->justCut = false;
            // After the threshold check: the cut that sets a best finds the old one.
            UIManager::storeBest(w);
        }
    }
    if (aSource) aSource->setVolume(globalValue::isMusic ? soundLevel : 0.0f);
    layOpen();
}

void sliceManager::onStart() {
    mv::Random& r = world().random();
    forceValue = static_cast<float>(r.rangeInt(50, 350));
    rb = gameObject().getComponent<mv::RigidBody>();
    torqueValue = static_cast<float>(r.rangeInt(0, 250));
    if (rb) rb->setKinematic(true);
    startRoutine(sliceWait());
}

mv::Routine sliceManager::sliceWait() {
    co_await mv::realtimeSeconds(0.1);
    if (!rb) co_return;
    rb->setKinematic(false);
    glm::vec2 dir;
    if (gameObject().tag == tags::kPieceOne)
        dir = {1.0f, 1.0f};
    else if (gameObject().tag == tags::kPieceTwo)
        dir = {-1.0f, 1.0f};
    else
        co_return;
    rb->addTorque(glm::vec3(torqueValue));
    rb->addForce({dir.x * forceValue, dir.y * forceValue, 0.0f});
}

void sliceManager::layOpen() {
    mv::Transform& half = transform();
    const int side = gameObject().tag == tags::kPieceOne   ? 0
                     : gameObject().tag == tags::kPieceTwo ? 1
                                                           : -1;
    mv::GameObject* parent = half.parent();
    auto* picture = gameObject().getComponent<mv::MeshRenderer>();
    if (side < 0 || !parent || !picture) return;

    // The stroke's last step: from the newest point of the blade's trail back to the first one
    // apart from it (a stroke's early points all repeat the newest). None: a level cut.
    glm::vec2 d(0.0f);
    if (auto* blade = findBlade(world())) {
        const auto& trail = blade->trailPositions;
        for (size_t k = trail.size() - 1; k-- > 0 && glm::dot(d, d) < 1e-6f;)
            d = glm::vec2(trail.back() - trail[k]);
    }
    d = glm::dot(d, d) > 1e-8f ? glm::normalize(d) : glm::vec2(1.0f, 0.0f);
    // Across the cut, towards the right-hand half (the one that flies off to the right).
    glm::vec2 n(-d.y, d.x);
    if (n.x < 0.0f || (n.x == 0.0f && n.y < 0.0f)) n = -n;
    const float s = side == 0 ? 1.0f : -1.0f;

    // The mesh's cut face lies in its x = 0 plane, the right half's body on +x, the left half's
    // on -x: its +x goes across the cut, and tilts so that each face turns from the gap towards
    // the player (who looks along +z); its +y runs along the stroke.
    const glm::vec3 across(n, 0.0f), along(d, 0.0f), away(0.0f, 0.0f, 1.0f);
    const glm::vec3 x = std::cos(kTilt) * across + s * std::sin(kTilt) * away;
    const glm::vec3 y = along;
    // Drawn there, in the half's own space, at the half's own size.
    const float size = half.localScale().x;
    glm::mat4 seen(glm::mat3(x, y, glm::cross(x, y)) * size);
    seen[3] = glm::vec4(parent->transform().position() + s * kGap * size * across, 1.0f);
    picture->placement = glm::inverse(half.localToWorld()) * seen;
}
