#pragma once
// How each fruit's peel and cut face look: the numbers the skin and flesh shaders take, one
// description per fruit.

#include "engine/render_frame.h"

#include <array>
#include <glm/glm.hpp>

namespace mv {

// Sizes of the look arrays (vec4s) the skin and flesh programs take.
constexpr int skinLookSize = 9;
constexpr int fleshLookSize = 16;

struct SkinLook {
    // Fine noise over the peel, `noiseFreq` cycles per object unit; with `streaks` it runs
    // along the meridians instead (`streakAround` around, `streakAlong` along).
    float noiseFreq = 20.0f, noiseColor = 0.04f, noiseBump = 0.0f, streaks = 0.0f;
    float streakAround = 8.0f, streakAlong = 1.5f;
    float sheen = 0.0f; // extra rim light of velvety peels
    float glossScale = 1.0f;
    // Spots where a second noise rises above `spotLevel`: lenticels, speckles, freckles, bloom.
    float spotFreq = 40.0f, spotLevel = 2.0f, spotSoft = 0.06f, spotAmount = 0.0f;
    glm::vec3 spotColor{0.0f};
    float spotGlossLoss = 0.0f, spotBump = 0.0f;
    // Wavy stripes around the x axis.
    float stripes = 0.0f, stripeWobble = 1.0f, stripeLighten = 0.0f;
    glm::vec3 stripeColor{0.0f};
    // Diamond scales with a spike in each: `scales` around, `scaleRows` per unit of height.
    float scales = 0.0f, scaleRows = 10.0f;
    glm::vec3 grooveColor{0.0f}, spikeColor{0.0f};
};

struct FleshLayer {
    float from = 2.0f; // cut-face radius (0 centre .. 1 peel) where the layer starts
    glm::vec3 color{0.0f};
    float soft = 0.02f;
};

struct SeedRing {
    float count = 0.0f, radius = 0.5f, length = 0.05f, width = 0.03f;
};

struct FleshLook {
    glm::vec3 inner{1.0f}, outer{1.0f}; // flesh at the centre and towards the peel
    float grain = 0.1f, grainFreq = 38.0f;
    std::array<FleshLayer, 4> layers{}; // outwards, each over the last
    // The middle: an apple's star core, a kiwi's pale heart, a stone.
    float coreRadius = 0.0f, coreStar = 0.0f, coreTexture = 0.0f;
    glm::vec3 coreColor{1.0f};
    float coreGloss = -1.0f; // < 0: as wet as the flesh
    float haloWidth = 0.0f, haloAmount = 0.0f;
    glm::vec3 haloColor{1.0f};
    // Citrus segments and their membranes.
    float segments = 0.0f, membraneWidth = 0.028f, membraneAmount = 0.85f;
    glm::vec3 membraneColor{1.0f};
    // Radial streaks.
    float streaks = 0.0f, streakAmount = 0.0f;
    std::array<SeedRing, 2> seeds{};
    glm::vec3 seedColor{0.1f};
    float seedJitter = 0.0f;
    float glow = 0.3f; // light from within
};

const SkinLook& skinLook(FruitKind fruit); // Count: the bomb
const FleshLook& fleshLook(FruitKind fruit);

std::array<glm::vec4, skinLookSize> packSkinLook(const SkinLook& look);
std::array<glm::vec4, fleshLookSize> packFleshLook(const FleshLook& look);

} // namespace mv
