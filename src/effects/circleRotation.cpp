#include "effects/circleRotation.h"

#include "state/names.h"

#include <glm/gtc/quaternion.hpp>

void circleRotation::onUpdate() {
    const bool border = gameObject().tag == tags::kBorder;
    const glm::vec3 degrees = border ? glm::vec3(0.0f, 0.0f, kBorderStep) : glm::vec3(kTumbleStep);
    // About the object's own axes: the step is applied after its present rotation.
    const glm::quat step(glm::radians(degrees));
    transform().setLocalRotation(transform().localRotation() * step);
}
