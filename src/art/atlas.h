#pragma once
// The sprite and icon pictures, drawn once on the CPU into one RGBA8 atlas.
//
// Sprite cells (picture in the cell's inscribed circle, so it may be rotated):
//   red = coverage, green = shade (multiplies the tint), blue = white highlight,
//   alpha = glow (light added in the tint's colour).
// Confetti cells: red = coverage, green = palette index / 7, blue = brightness.
// Icon cells: red = signed distance (0.5 on the edge, larger inside; iconDistanceRange
//   icon sizes either side), green = accent region (the badge's ribbon).

#include <cstdint>
#include <vector>

namespace mv {

struct AtlasCell {
    float x = 0, y = 0, w = 0, h = 0; // texture coordinates, v = 0 at the bottom row
};

enum class IconPicture : uint8_t { Pause, Life, Home, Retry, Play, Badge, Close, Count };

// An icon cell spans this many icon sizes (the icon's box is 1 x 1 in its middle).
constexpr float iconCellSpan = 1.3f;
constexpr float iconDistanceRange = 0.12f;

struct SpriteAtlas {
    int width = 0, height = 0;
    // RGBA, bottom row first: the full-size picture, then each half-size level below it.
    std::vector<std::vector<uint8_t>> levels;
    AtlasCell disc, star, cross, ring, shadow, spark;
    std::vector<AtlasCell> stains, bursts, confetti, smoke;
    AtlasCell icons[static_cast<int>(IconPicture::Count)];
};

// Which of the pictures to paint. Every cell keeps its place whichever part is made, and the
// cells of the part not made stay blank, down to the smallest level: a first-frames atlas and
// a rest one added texel by texel give the whole atlas exactly.
enum class AtlasPart : uint8_t {
    All,
    FirstFrames, // what a scene's first frames draw: the disc, ring and shadow, the icons
    Rest,        // what only play draws: stains, bursts, confetti, smoke, star, cross, spark
};

SpriteAtlas buildSpriteAtlas(AtlasPart part = AtlasPart::All);

} // namespace mv
