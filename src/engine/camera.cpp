/*
 * Converts between screen pixels and world units from the camera's position and the half-extents
 * of its view. Both directions use the same two half-extents, so they stay inverse to each other.
 */
#include "engine/camera.h"

#include "engine/world.h"

#include <algorithm>

namespace mv {

float Camera::viewHalfHeight() const {
    const World& w = world();
    float aspect = static_cast<float>(w.screenWidth()) / static_cast<float>(w.screenHeight());
    // At aspect 0.5 a minHalfWidth of 4 needs a half-height of 8, which replaces an
    // orthographicSize of 5.
    return std::max(orthographicSize, minHalfWidth / aspect);
}

float Camera::halfWidth() const {
    const World& w = world();
    return viewHalfHeight() * static_cast<float>(w.screenWidth()) /
           static_cast<float>(w.screenHeight());
}

glm::vec3 Camera::screenToWorld(const glm::vec3& screen) const {
    const World& w = world();
    glm::vec3 eye = transform().position();
    // Maps pixels to -1..1 across the view: x = 600 on an 800-pixel screen gives 0.5, half of
    // halfWidth() right of centre.
    float sx = screen.x / static_cast<float>(w.screenWidth()) * 2.0f - 1.0f;
    float sy = screen.y / static_cast<float>(w.screenHeight()) * 2.0f - 1.0f;
    return {eye.x + sx * halfWidth(), eye.y + sy * viewHalfHeight(), eye.z + screen.z};
}

glm::vec3 Camera::worldToScreen(const glm::vec3& p) const {
    const World& w = world();
    glm::vec3 eye = transform().position();
    float sx = (p.x - eye.x) / halfWidth();
    float sy = (p.y - eye.y) / viewHalfHeight();
    return {(sx + 1.0f) * 0.5f * static_cast<float>(w.screenWidth()),
            (sy + 1.0f) * 0.5f * static_cast<float>(w.screenHeight()), p.z - eye.z};
}

Camera::Ray Camera::screenPointToRay(float x, float y) const {
    return {screenToWorld({x, y, nearPlane}), {0.0f, 0.0f, 1.0f}};
}

} // namespace mv
