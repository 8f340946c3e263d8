#include "blade/sliceManager.h"

#include "blade/BladeController.h"
#include "engine/game_services.h"
#include "engine/world.h"
#include "screens/UIManager.h"
#include "state/globalValue.h"
#include "state/modes.h"
#include "state/names.h"

void sliceManager::onCreate() {
    mv::World& w = world();
    aSource = gameObject().getComponent<mv::AudioSource>();
    scn = w.activeScene();
    const ModeInfo* mode = modeForScene(scn);
    if (mode && *mode->justCut) {
        if (*mode->doubleRunning) {
            // Every piece adds while the flag stays set: two per fruit.
            if (auto* blade = w.findObjectOfType<BladeController>()) blade->doubleInt += 1;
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
