#include "screens/cutmanager.h"

#include "engine/camera.h"
#include "engine/world.h"
#include "screens/UIManager.h"
#include "state/globalValue.h"

namespace {
constexpr float kTrailZ = -7.0f;
constexpr int kSwishPoints = 7; // the trail must be this long for a swish
// Every layer but "ignore raycast" (2).
constexpr uint32_t kDefaultLayers = ~(1u << 2);
constexpr float kUnlimited = 10000.0f; // world units: beyond the far plane
} // namespace

void cutmanager::onCreate() {
    world().setTimeScale(1.0f);
}

void cutmanager::onStart() {
    globalValue::trailStopper = false;
    tr = gameObject().getComponent<mv::TrailRenderer>();
}

bool cutmanager::playScenePaused() {
    if (!ui_) ui_ = world().findObjectOfType<UIManager>();
    return ui_ && ui_->pauseCanvas && ui_->pauseCanvas->activeInHierarchy();
}

void cutmanager::onUpdate() {
    mv::World& w = world();
    if (w.services().keepAwake) w.services().keepAwake();

    // Swish while the blade moves.
    if ((w.activeScene() == 0 || !playScenePaused()) && tr && bs) {
        if (tr->positionCount() < kSwishPoints) {
            bs->setClip(nullptr);
        } else if (!bs->isPlaying() && !swordClips.empty()) {
            int r = w.random().rangeInt(0, static_cast<int>(swordClips.size()));
            bs->setClip(swordClips[static_cast<size_t>(r)]);
            bs->play();
        }
    }

    if (globalValue::trailStopper) return;
    const mv::InputState& in = w.input();
    if (in.pressed && tr && !trailMaterials.empty()) {
        int r = w.random().rangeInt(0, static_cast<int>(trailMaterials.size()));
        tr->setMaterial(trailMaterials[static_cast<size_t>(r)]);
        // A new touch starts a new ribbon: no streak from where the last one ended.
        tr->clear();
    }
    if (!in.held) return;
    mv::Camera* cam = w.mainCamera();
    if (!cam) return;
    initialPos = transform().localPosition();
    glm::vec3 p = cam->screenToWorld({in.pointer.x, in.pointer.y, 0.0f});
    transform().setLocalPosition({p.x, p.y, kTrailZ});
    if (transform().localPosition() != initialPos) {
        glm::vec3 origin = cam->screenToWorld({in.pointer.x, in.pointer.y, 0.0f});
        ++raysCast_;
        auto hit = w.raycast(origin, {0.0f, 0.0f, 1.0f}, kUnlimited, kDefaultLayers);
        (void)hit; // the menu reacts to what it hits; play scenes ignore it
    }
}
