#pragma once
// The outline round the ink of a sprite picture in the atlas: the part of its quad that a draw
// of it can change. A software rasteriser blends every pixel a triangle covers, seen or not, so
// a large see-through picture (a juice stain, a blast's ring) costs much less drawn on its
// outline than on its whole quad.

#include "art/atlas.h"

#include <glm/glm.hpp>
#include <vector>

namespace mv {

struct InkOutline {
    // A triangle strip in the quad's own coordinates (the cell spans -0.5..0.5 on both axes):
    // an (inner, outer) pair of points on each ray out of the centre, in turn round it, the
    // first pair again at the end. The inner points keep out of a hole the picture leaves
    // empty (a ring's); on a filled picture they meet in the centre. Empty: no ink at all.
    std::vector<glm::vec2> strip;
    bool wholeQuad = false; // the outline would save too little: draw the quad
    float area = 0.0f;      // the share of the quad the strip covers
};

// One outline per mipmap level L, with everything a sampler reading any of levels 0 to L can
// show: each texel with coverage or glow, widened by the bilinear filter's reach at its level.
// Within the cell, what is left out is only what the picture cannot tint. `rays` is a multiple
// of 8, so that the quad's corners lie on rays.
std::vector<InkOutline> inkOutlines(const SpriteAtlas& atlas, const AtlasCell& cell, int rays = 32);

} // namespace mv
