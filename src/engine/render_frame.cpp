/*
 * Places the ad views in window pixels, with one scale for both axes so that they keep their
 * proportions.
 */
#include "engine/render_frame.h"

#include <algorithm>

namespace mv {

// Ad views are sized in canvas units: the 1280 x 800 reference area fitted to the window.
static float unitPx(int width, int height) {
    // The tighter axis decides: 1280 x 720 gives min(1.0, 0.9) = 0.9.
    return std::min(static_cast<float>(width) / 1280.0f, static_cast<float>(height) / 800.0f);
}

PixelRect bannerRect(int width, int height) {
    float u = unitPx(width, height);
    // At 1280 x 800 this is 480 x 75, placed at (400, 725).
    float w = 320.0f * u * 1.5f, h = 50.0f * u * 1.5f;
    return {(static_cast<float>(width) - w) * 0.5f, static_cast<float>(height) - h, w, h};
}

PixelRect interstitialActionRect(int width, int height) {
    float u = unitPx(width, height);
    float w = 440.0f * u, h = 104.0f * u;
    return {(static_cast<float>(width) - w) * 0.5f, static_cast<float>(height) * 0.5f - 290.0f * u,
            w, h};
}

PixelRect interstitialCloseRect(int width, int height) {
    float u = unitPx(width, height);
    // Below a scale of 0.5 the button stops shrinking and stays 32 pixels wide.
    float s = std::max(64.0f * u, 32.0f);
    return {static_cast<float>(width) - s - 24.0f * u, static_cast<float>(height) - s - 24.0f * u,
            s, s};
}

} // namespace mv
