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

} // namespace
