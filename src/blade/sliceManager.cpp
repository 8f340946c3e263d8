#include "blade/sliceManager.h"

#include "blade/Controller.h"
#include "blade/timeController.h"
#include "engine/game_services.h"
#include "engine/world.h"
#include "screens/UIManager.h"
#include "state/globalValue.h"
#include "state/modes.h"
#include "state/names.h"

namespace {

// The mode's "a fruit was just cut" and "double score running" flags.
bool* justCutFlag(int scene) {
    switch (scene) {
    case 1:
        return &Controller::rayDetect;
    case 2:
        return &timeController::TimerRayDetect;
    case 3:
        return &timeController::relaxRayDetect;
    default:
        return nullptr;
    }
}

bool doubleRunning(int scene) {
    return scene == 1 ? Controller::dbClassicIsEnable : timeController::dbIsEnable;
}

int* doubleTotal(mv::World& w, int scene) {
    if (scene == 1) {
        auto* c = w.findObjectOfType<Controller>();
        return c ? &c->doubleInt : nullptr;
    }
    auto* c = w.findObjectOfType<timeController>();
    return c ? &c->doubleInt : nullptr;
}

} // namespace

void sliceManager::onCreate() {
    mv::World& w = world();
    aSource = gameObject().getComponent<mv::AudioSource>();
    scn = w.activeScene();
    bool* justCut = justCutFlag(scn);
    if (justCut && *justCut) {
        if (doubleRunning(scn)) {
            // Every piece adds while the flag stays set: two per fruit.
            if (int* total = doubleTotal(w, scn)) *total += 1;
        } else {
            const ModeInfo* mode = modeForScene(scn);
            int32_t* score = liveScore(scn);
            *score += 1;
            mv::GameServices* services = w.services().gameServices;
            // Classic reports each game once, at its end (Controller).
            if (services && scn != 1) {
                (void)services->leaderboardId(mode->leaderboard);
                services->reportScore(mode->leaderboard, static_cast<int64_t>(*score));
            }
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
            *justCut = false;
            // After the threshold check: the cut that sets a best finds the old one.
            UIManager::storeBest(w);
        }
    }
    if (aSource) aSource->setVolume(globalValue::isMusic ? 1.0f : 0.0f);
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
