/*
 * Places the camera afresh each frame from a remembered rest position, so random offsets never add
 * up.
 */
#include "effects/camManager.h"

#include "engine/world.h"
#include "screens/UIManager.h"

void camManager::onEnable() {
    if (camTransform) originalPos = camTransform->transform().localPosition();
}

void camManager::onUpdate() {
    mv::World& w = world();
    if (!ui_) ui_ = w.findObjectOfType<UIManager>();
    UIManager* ui = ui_.get();
    // Leaving here skips the reset too, so a pause in mid-shake holds the camera at its last
    // offset.
    if (!ui || (ui->pauseCanvas && ui->pauseCanvas->activeInHierarchy()) || !camTransform) return;
    if (shakeDuration > 0.0f) {
        // A uniform point inside the unit sphere, by rejection.
        glm::vec3 p;
        do {
            p = {w.random().rangeFloat(-1.0f, 1.0f), w.random().rangeFloat(-1.0f, 1.0f),
                 w.random().rangeFloat(-1.0f, 1.0f)};
        } while (glm::dot(p, p) > 1.0f);
        camTransform->transform().setLocalPosition(originalPos + p * shakeAmount);
        // With decreaseFactor 2, a shakeDuration of 1.5 lasts 0.75 s.
        shakeDuration -= w.deltaTime() * decreaseFactor;
    } else {
        shakeDuration = 0.0f;
        camTransform->transform().setLocalPosition(originalPos);
    }
}
