// The outline round a sprite picture's ink: it must hold every texel the sampler can read ink
// from at the levels it stands for (or the picture comes out clipped), and it must be smaller
// than the quad where the picture leaves much of the quad empty (or it saves nothing).

#include "art/ink_outline.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

using glm::vec2;

// A one-cell atlas of `size` texels a side painted by `ink` (cell coordinates, -0.5..0.5), with
// its mipmap levels: a texel of a level has ink where any of the four below it has, as averaging
// would give it.
mv::SpriteAtlas oneCell(int size, const std::function<bool(vec2)>& ink) {
    mv::SpriteAtlas atlas;
    atlas.width = atlas.height = size;
    std::vector<uint8_t> level(static_cast<size_t>(size * size) * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            vec2 q((static_cast<float>(x) + 0.5f) / static_cast<float>(size) - 0.5f,
                   (static_cast<float>(y) + 0.5f) / static_cast<float>(size) - 0.5f);
            if (ink(q)) level[static_cast<size_t>(y * size + x) * 4] = 255;
        }
    atlas.levels.push_back(level);
    for (int s = size / 2; s >= 8; s /= 2) {
        const std::vector<uint8_t>& finer = atlas.levels.back();
        std::vector<uint8_t> coarser(static_cast<size_t>(s * s) * 4, 0);
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
                for (int k = 0; k < 4; ++k)
                    coarser[static_cast<size_t>(y * s + x) * 4] |=
                        finer[static_cast<size_t>((2 * y + k / 2) * 2 * s + 2 * x + k % 2) * 4];
        atlas.levels.push_back(coarser);
    }
    return atlas;
}

// The cell as the atlas places its pictures: half a texel in from each side.
mv::AtlasCell wholeCell(int size) {
    const float texel = 1.0f / static_cast<float>(size);
    return {0.5f * texel, 0.5f * texel, 1.0f - texel, 1.0f - texel};
}

bool insideTriangle(vec2 p, vec2 a, vec2 b, vec2 c) {
    auto side = [](vec2 o, vec2 u, vec2 v) {
        return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x);
    };
    const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    constexpr float e = 1e-6f;
    return (d1 >= -e && d2 >= -e && d3 >= -e) || (d1 <= e && d2 <= e && d3 <= e);
}

bool insideStrip(const std::vector<vec2>& strip, vec2 p) {
    for (size_t i = 0; i + 2 < strip.size(); ++i)
        if (insideTriangle(p, strip[i], strip[i + 1], strip[i + 2])) return true;
    return false;
}

// Every point within the filter's reach of a texel with ink, at levels 0 to L, that lies in the
// quad is inside outline L. Returns how many points were left out.
int pointsLeftOut(const mv::SpriteAtlas& atlas, const mv::AtlasCell& cell,
                  const std::vector<mv::InkOutline>& outlines) {
    int leftOut = 0;
    for (size_t top = 0; top < outlines.size(); ++top) {
        const mv::InkOutline& outline = outlines[top];
        if (outline.wholeQuad) continue;
        for (size_t level = 0; level <= top; ++level) {
            const int w = atlas.width >> level;
            const auto fw = static_cast<float>(w);
            const float texel = 1.0f / (fw * cell.w);
            for (int y = 0; y < w; ++y)
                for (int x = 0; x < w; ++x) {
                    if (atlas.levels[level][static_cast<size_t>(y * w + x) * 4] == 0) continue;
                    const vec2 q(((static_cast<float>(x) + 0.5f) / fw - cell.x) / cell.w - 0.5f,
                                 ((static_cast<float>(y) + 0.5f) / fw - cell.y) / cell.h - 0.5f);
                    // Points over the square round it where the filter reads it.
                    for (int k = 0; k < 25; ++k) {
                        const vec2 p = q + vec2(k % 5 - 2, k / 5 - 2) * (0.4995f * texel);
                        if (std::abs(p.x) > 0.5f || std::abs(p.y) > 0.5f) continue;
                        leftOut += !insideStrip(outline.strip, p);
                    }
                }
        }
    }
    return leftOut;
}

struct Picture {
    const char* name;
    std::function<bool(vec2)> ink;
    float mostArea; // of the finest level's outline
};

TEST(InkOutline, HoldsAllTheInkTheSamplerReadsAndLittleMore) {
    auto blob = [](vec2 at, float r) { return [=](vec2 q) { return glm::length(q - at) < r; }; };
    const Picture pictures[] = {
        {"a disc in the middle", blob({0.0f, 0.0f}, 0.2f), 0.18f},
        {"a ring", [](vec2 q) { return std::abs(glm::length(q) - 0.35f) < 0.05f; }, 0.36f},
        {"a spot off the middle", blob({0.2f, -0.1f}, 0.05f), 0.1f},
        // Ink up against the quad's edges, at angles between the rays and on them.
        {"a drop on the right edge", blob({0.49f, 0.1f}, 0.03f), 0.3f},
        {"a drop on the top edge", blob({-0.17f, 0.49f}, 0.04f), 0.3f},
        {"drops along an edge",
         [](vec2 q) { return q.x > 0.47f && std::fmod(q.y + 1.0f, 0.16f) < 0.03f; }, 0.9f},
        {"a drop near a corner", blob({0.44f, 0.44f}, 0.03f), 0.3f},
        {"drops towards the corners",
         [](vec2 q) {
             for (float a : {0.63f, 0.7f, 0.74f, 2.45f, 3.95f, 5.55f})
                 if (glm::length(q - 0.6f * vec2(std::cos(a), std::sin(a))) < 0.05f) return true;
             return false;
         },
         0.5f},
    };
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const mv::SpriteAtlas atlas = oneCell(64, picture.ink);
        const mv::AtlasCell cell = wholeCell(64);
        const std::vector<mv::InkOutline> outlines = mv::inkOutlines(atlas, cell);
        ASSERT_EQ(outlines.size(), atlas.levels.size());
        EXPECT_EQ(pointsLeftOut(atlas, cell, outlines), 0);
        EXPECT_LE(outlines[0].area, picture.mostArea);
        for (size_t level = 1; level < outlines.size(); ++level)
            EXPECT_GE(outlines[level].area, outlines[level - 1].area - 1e-6f) << level;
        // With few rays each chord lies far from the ink: what holds there holds for any.
        EXPECT_EQ(pointsLeftOut(atlas, cell, mv::inkOutlines(atlas, cell, 8)), 0) << "8 rays";
    }

    const std::vector<mv::InkOutline> none =
        mv::inkOutlines(oneCell(64, [](vec2) { return false; }), wholeCell(64));
    ASSERT_FALSE(none.empty());
    EXPECT_TRUE(none[0].strip.empty());
    EXPECT_FALSE(none[0].wholeQuad) << "a cell without ink draws nothing";
}

// The big see-through pictures of play are the ones worth the outline: a stain, a blast's
// burst and ring cover about half their quads where they are drawn large.
TEST(InkOutline, TheLargePicturesOfPlayCoverAboutHalfTheirQuads) {
    const mv::SpriteAtlas atlas = mv::buildSpriteAtlas();
    std::vector<mv::AtlasCell> cells = atlas.stains;
    cells.insert(cells.end(), atlas.bursts.begin(), atlas.bursts.end());
    cells.push_back(atlas.ring);
    for (const mv::AtlasCell& cell : cells) {
        const std::vector<mv::InkOutline> outlines = mv::inkOutlines(atlas, cell);
        ASSERT_GE(outlines.size(), 2u);
        EXPECT_LT(outlines[1].area, 0.65f) << cell.x << ", " << cell.y;
        EXPECT_FALSE(outlines[1].strip.empty());
    }
}

} // namespace
