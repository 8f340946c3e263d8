// The sprite atlas: every picture gets a cell of its own inside the texture.

#include "art/atlas.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(SpriteAtlas, EveryPictureHasItsOwnCellInsideTheTexture) {
    mv::SpriteAtlas atlas;
    ASSERT_NO_THROW(atlas = mv::buildSpriteAtlas());
    ASSERT_FALSE(atlas.levels.empty());
    EXPECT_EQ(atlas.levels[0].size(), static_cast<size_t>(atlas.width * atlas.height * 4));
    std::vector<mv::AtlasCell> cells = {atlas.disc, atlas.star,   atlas.cross,
                                        atlas.ring, atlas.shadow, atlas.spark};
    for (const auto* group : {&atlas.stains, &atlas.bursts, &atlas.confetti, &atlas.smoke}) {
        EXPECT_FALSE(group->empty());
        cells.insert(cells.end(), group->begin(), group->end());
    }
    for (const mv::AtlasCell& icon : atlas.icons)
        cells.push_back(icon);
    for (size_t i = 0; i < cells.size(); ++i) {
        const mv::AtlasCell& a = cells[i];
        SCOPED_TRACE(i);
        EXPECT_GT(a.w, 0.0f);
        EXPECT_GE(a.x, 0.0f);
        EXPECT_GE(a.y, 0.0f);
        EXPECT_LE(a.x + a.w, 1.0f);
        EXPECT_LE(a.y + a.h, 1.0f);
        for (size_t j = 0; j < i; ++j) {
            const mv::AtlasCell& b = cells[j];
            bool apart =
                a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
            EXPECT_TRUE(apart) << "cells " << j << " and " << i << " overlap";
        }
    }
}

// The renderer shows a first-frames atlas at once and adds the rest later: the two parts must
// paint disjoint texels and add up to the whole atlas at every level, or the late pictures
// would come out changed or the early ones be wiped.
TEST(SpriteAtlas, FirstFramesAndRestAddUpToTheWholeAtlas) {
    const mv::SpriteAtlas all = mv::buildSpriteAtlas();
    const mv::SpriteAtlas first = mv::buildSpriteAtlas(mv::AtlasPart::FirstFrames);
    const mv::SpriteAtlas rest = mv::buildSpriteAtlas(mv::AtlasPart::Rest);
    ASSERT_EQ(first.levels.size(), all.levels.size());
    ASSERT_EQ(rest.levels.size(), all.levels.size());
    EXPECT_EQ(first.shadow.x, all.shadow.x);
    EXPECT_EQ(rest.stains[2].y, all.stains[2].y);
    for (size_t level = 0; level < all.levels.size(); ++level) {
        SCOPED_TRACE(level);
        const std::vector<uint8_t>&a = all.levels[level], &f = first.levels[level],
              &r = rest.levels[level];
        ASSERT_EQ(f.size(), a.size());
        ASSERT_EQ(r.size(), a.size());
        size_t both = 0, wrong = 0, painted[2] = {0, 0};
        for (size_t i = 0; i < a.size(); ++i) {
            both += f[i] != 0 && r[i] != 0;
            wrong += (f[i] | r[i]) != a[i];
            painted[0] += f[i] != 0;
            painted[1] += r[i] != 0;
        }
        EXPECT_EQ(both, 0u);
        EXPECT_EQ(wrong, 0u);
        EXPECT_GT(painted[0], 0u);
        EXPECT_GT(painted[1], painted[0]);
    }
}

} // namespace
