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
    glm::vec4 juice; // splash colour
    // The stain on the board, at its full opacity: the juice made vivid (or, for the milky
    // coconut, white) and bright enough to read on the dark wood.
    glm::vec4 stain;
};

std::span<const FruitKindInfo> fruitKinds();
// Template paths, made once: a launcher keeps views of these, so a new game copies no path.
std::string_view fruitPath(const FruitKindInfo& f);       // "Fruits/<name>"
std::string_view frenzyFruitPath(const FruitKindInfo& f); // "Frenzy/<name>"

} // namespace content
