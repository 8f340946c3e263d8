/*
 * Checks that the interstitial's close rectangle ends inside the window and starts past its middle
 * on both axes.
 */
#include "engine/render_frame.h"

#include <gtest/gtest.h>

TEST(AdViews, CloseButtonLiesInsideTheWindowTopRight) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{800, 480}}) {
        mv::PixelRect r = mv::interstitialCloseRect(w, h);
        EXPECT_GT(r.x, w / 2.0f);
        EXPECT_LE(r.x + r.w, static_cast<float>(w));
        EXPECT_LE(r.y + r.h, static_cast<float>(h));
        EXPECT_GT(r.y, h / 2.0f);
    }
}
