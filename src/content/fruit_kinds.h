#pragma once
// The fruit of the game and their looks: size, skin, flesh and juice colours.

#include "engine/render_frame.h"

#include <glm/glm.hpp>
#include <span>
#include <string>
#include <string_view>

namespace content {

struct FruitKindInfo {
    const char* name; // template name: "Fruits/<name>", "Slices/<name>Slice", ...
    mv::FruitKind kind;
    float size;      // world units across
    glm::vec4 juice; // splash and stain colour
};

std::span<const FruitKindInfo> fruitKinds();
// Template paths, made once: a launcher keeps views of these, so a new game copies no path.
std::string_view fruitPath(const FruitKindInfo& f);       // "Fruits/<name>"
std::string_view frenzyFruitPath(const FruitKindInfo& f); // "Frenzy/<name>"

} // namespace content
