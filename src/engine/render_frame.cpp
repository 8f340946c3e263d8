#include "engine/render_frame.h"

#include <algorithm>

namespace mv {

// The canvas is 800 units high whatever the window; ad views are sized in those units.
static float unitPx(int height) {
    return static_cast<float>(height) / 800.0f;
}

PixelRect bannerRect(int width, int height) {
    float u = unitPx(height);
    float w = 320.0f * u * 1.5f, h = 50.0f * u * 1.5f;
    return {(static_cast<float>(width) - w) * 0.5f, static_cast<float>(height) - h, w, h};
}

PixelRect interstitialCloseRect(int width, int height) {
    float u = unitPx(height);
    float s = std::max(64.0f * u, 32.0f);
    return {static_cast<float>(width) - s - 24.0f * u, static_cast<float>(height) - s - 24.0f * u,
            s, s};
}

} // namespace mv
