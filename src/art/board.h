#pragma once
// The wooden board behind the scene: dark warm planks with grain, seams and the odd knot, made
// procedurally once at start-up.

#include <cstdint>
#include <vector>

namespace mv {

// RGBA8 texels (sRGB), top row first, `width` x `height`; the same seed gives the same board.
std::vector<uint8_t> buildBoardTexture(int width, int height, uint32_t seed = 7);

// The board's height in world units; it is centred on the origin and its width follows the
// texture's aspect ratio (it repeats, mirrored, beyond its edges).
constexpr float boardWorldHeight = 10.6f;

} // namespace mv
