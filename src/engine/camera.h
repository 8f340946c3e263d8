#pragma once
// The orthographic main camera: at its object's position, looking along +z, half-height
// `orthographicSize` world units, width from the screen's aspect ratio. A window too narrow to
// show `minHalfWidth` on either side of the centre shows that width instead, and the view grows
// above and below.

#include "engine/object.h"

namespace mv {

class Camera final : public Component {
  public:
    float orthographicSize = 5.0f;
    float nearPlane = 0.01f;
    float farPlane = 200.0f;
    float minHalfWidth = 0.0f; // world units that stay in view left and right of the centre

    // The half-height actually shown: orthographicSize, or more on a narrow window.
    float viewHalfHeight() const;

    // The point on the view plane `distance` in front of the camera (z = camera z + distance).
    glm::vec3 screenToWorld(const glm::vec3& screen) const;
    // Pixels (origin bottom-left); z = distance in front of the camera.
    glm::vec3 worldToScreen(const glm::vec3& world) const;
    struct Ray {
        glm::vec3 origin;
        glm::vec3 direction;
    };
    // Starts on the near plane and points along +z.
    Ray screenPointToRay(float x, float y) const;
    float halfWidth() const;
};

} // namespace mv
