// The fruit looks against the content that uses them: what a cut spills is the colour of what
// it shows, and what it leaves on the board reads on the dark wood.

#include "art/board.h"
#include "art/looks.h"
#include "content/fruit_kinds.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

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

// The board's mean colour, 0 to 1 (its texels are sRGB, as the stains' colours are).
glm::vec3 boardColour() {
    constexpr int kSide = 64;
    std::vector<uint8_t> texels = mv::buildBoardTexture(kSide, kSide);
    glm::vec3 sum(0.0f);
    for (size_t i = 0; i + 3 < texels.size(); i += 4)
        sum += glm::vec3(texels[i], texels[i + 1], texels[i + 2]) / 255.0f;
    return sum / static_cast<float>(kSide * kSide);
}

// A stain at its full opacity over the wood must read as juice, not as dirt: bright, and either
// vivid (as the red ones are) or milk-white, never a muddy olive or grey in between.
TEST(FruitLooks, EveryStainReadsOnTheBoard) {
    const glm::vec3 wood = boardColour();
    ASSERT_LT(std::max({wood.r, wood.g, wood.b}), 0.45f) << "the board is dark";
    for (const content::FruitKindInfo& f : content::fruitKinds()) {
        SCOPED_TRACE(f.name);
        const glm::vec3 seen = wood + (glm::vec3(f.stain) - wood) * f.stain.a;
        const float value = std::max({seen.r, seen.g, seen.b});
        const float saturation = 1.0f - std::min({seen.r, seen.g, seen.b}) / value;
        EXPECT_GE(value, 0.75f) << "bright on the wood";
        EXPECT_TRUE(saturation >= 0.5f || (saturation <= 0.12f && value >= 0.85f))
            << "saturation " << saturation << ", value " << value;
        EXPECT_GT(glm::distance(seen, wood), 0.5f);
        // Still the juice's colour: the same hue family (its strongest channel stays so).
        const glm::vec3 juice(f.juice);
        auto strongest = [](glm::vec3 c) {
            return c.r >= c.g && c.r >= c.b ? 0 : c.g >= c.b ? 1 : 2;
        };
        EXPECT_EQ(strongest(glm::vec3(f.stain)), strongest(juice));
    }
}

} // namespace
