// The fruit looks against the content that uses them: what a cut spills is the colour of what
// it shows.

#include "art/looks.h"
#include "content/fruit_kinds.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The colour the cut face shows over most of its area: the flesh between the core (or stone)
// and the rind, averaged by area over the face's radius, with the layers that start inside
// that band laid over it as the flesh shader lays them.
glm::vec3 fleshColour(const mv::FleshLook& f) {
    constexpr float rind = 0.8f;
    constexpr int steps = 200;
    glm::vec3 sum(0.0f);
    float weight = 0.0f;
    for (int i = 0; i < steps; ++i) {
        float rho = (static_cast<float>(i) + 0.5f) / steps * rind;
        if (rho < f.coreRadius) continue;
        float t = std::clamp(rho / 0.85f, 0.0f, 1.0f);
        glm::vec3 c = f.inner + (f.outer - f.inner) * (t * t * (3.0f - 2.0f * t));
        for (const mv::FleshLayer& layer : f.layers)
            if (rho >= layer.from) c = layer.color;
        sum += c * rho;
        weight += rho;
    }
    return sum / weight;
}

TEST(FruitLooks, EveryKindSpillsJuiceTheColourOfItsFlesh) {
    for (const content::FruitKindInfo& f : content::fruitKinds()) {
        SCOPED_TRACE(f.name);
        glm::vec3 flesh = fleshColour(mv::fleshLook(f.kind));
        glm::vec3 juice(f.juice);
        EXPECT_LT(glm::distance(juice, flesh), 0.2f)
            << "juice " << juice.r << " " << juice.g << " " << juice.b << ", flesh " << flesh.r
            << " " << flesh.g << " " << flesh.b;
    }
}

} // namespace
