/*
 * Converts two window corners to world points once, at start, and limits the object's position by
 * them.
 */
#include "effects/LabelPlacer.h"

#include "engine/camera.h"
#include "engine/ui.h"
#include "engine/world.h"

#include <algorithm>

void LabelPlacer::onStart() {
    mv::World& w = world();
    mv::Camera* cam = w.mainCamera();
    if (!cam) return;
    const auto W = static_cast<float>(w.screenWidth()), H = static_cast<float>(w.screenHeight());
    const float u = mv::canvasUnitPx(w.screenWidth(), w.screenHeight());
    const glm::vec3 lowLeft = cam->screenToWorld({0.0f, 0.0f, 0.0f});
    const glm::vec3 hudEdge = cam->screenToWorld({W, H - hudBand * u, 0.0f});
    glm::vec3 p = transform().position();
    const float top = hudEdge.y - rise;
    const float left = lowLeft.x + halfWidth, right = hudEdge.x - halfWidth;
    p.y = std::min(p.y, top);
    // In a view narrower than the label the limits cross, which std::clamp does not allow, so x
    // stays as it was.
    if (left <= right) p.x = std::clamp(p.x, left, right);
    transform().setPosition(p);
}
