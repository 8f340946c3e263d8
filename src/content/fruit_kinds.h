#pragma once
// The fruit of the game and their looks: size, skin, flesh and juice colours.

#include "engine/render_frame.h"

#include <glm/glm.hpp>
#include <span>
#include <string>

namespace content {

struct FruitKindInfo {
    const char* name; // template name: "Fruits/<name>", "Slices/<name>Slice", ...
    mv::FruitKind kind;
    float size;      // world units across
    glm::vec4 juice; // splash and stain colour
};

std::span<const FruitKindInfo> fruitKinds();
std::string fruitPath(const FruitKindInfo& f); // "Fruits/<name>"

} // namespace content
