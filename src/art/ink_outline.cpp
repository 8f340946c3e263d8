#include "art/ink_outline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mv {

namespace {

constexpr float tau = 6.28318531f;

// The nearest point of segment a-b to the origin, as its distance.
float distanceToOrigin(glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0.0f ? std::clamp(-glm::dot(a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(a + ab * t);
}

} // namespace

// The cell is cut into `rays` equal sectors round its centre. Each texel with ink, widened to a
// disc of the filter's reach, marks the sectors it overlaps with how near and how far from the
// centre it lies. Each sector is then drawn as the quad between two chords across it: the outer
// chord at the sector's farthest ink divided by cos(half the sector's angle) on both rays, so
// that it passes outside every point at that distance; the inner one at the nearest ink on both
// rays, so that it passes inside. Neighbouring sectors share the points on their common ray:
// the strip has no cracks and no overlaps, and blends each pixel at most once.
std::vector<InkOutline> inkOutlines(const SpriteAtlas& atlas, const AtlasCell& cell, int rays) {
    std::vector<InkOutline> outlines;
    const auto n = static_cast<size_t>(std::max(rays / 8, 1) * 8);
    const float step = tau / static_cast<float>(n);
    const float unbounded = std::numeric_limits<float>::max();
    std::vector<float> farthest(n, 0.0f), nearest(n, unbounded);
    if (cell.w <= 0.0f || cell.h <= 0.0f) return outlines;

    // Where each ray leaves the quad.
    std::vector<glm::vec2> dir(n);
    std::vector<float> exit(n);
    for (size_t i = 0; i < n; ++i) {
        const float a = step * static_cast<float>(i);
        dir[i] = {std::cos(a), std::sin(a)};
        exit[i] = 0.5f / std::max(std::abs(dir[i].x), std::abs(dir[i].y));
    }

    // Marks the sectors a disc of ink at q overlaps with how near and far it reaches.
    auto mark = [&](glm::vec2 q, float reach) {
        const float r = glm::length(q);
        if (r <= reach) { // round the centre: every sector, down to the centre
            for (size_t k = 0; k < n; ++k) {
                farthest[k] = std::max(farthest[k], r + reach);
                nearest[k] = 0.0f;
            }
            return;
        }
        float angle = std::atan2(q.y, q.x);
        if (angle < 0.0f) angle += tau;
        const float spread = std::asin(reach / r);
        const auto first = static_cast<long>(std::floor((angle - spread) / step));
        const auto last = static_cast<long>(std::floor((angle + spread) / step));
        const auto count = static_cast<long>(n);
        for (long s = first; s <= last; ++s) {
            const auto k = static_cast<size_t>((s % count + count) % count);
            farthest[k] = std::max(farthest[k], r + reach);
            nearest[k] = std::min(nearest[k], r - reach);
        }
    };

    for (size_t level = 0; level < atlas.levels.size(); ++level) {
        const int w = std::max(atlas.width >> level, 1), h = std::max(atlas.height >> level, 1);
        const std::vector<uint8_t>& texels = atlas.levels[level];
        if (texels.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4) break;
        const auto fw = static_cast<float>(w), fh = static_cast<float>(h);
        // The filter reads texels up to one away on each axis: a texel's reach in cell widths.
        const float tx = 1.0f / (fw * cell.w), ty = 1.0f / (fh * cell.h);
        const float reach = std::sqrt(tx * tx + ty * ty);
        // The cell's texels and the ring of texels round it, which its border's filter reads,
        // taken in square blocks, each block with any ink as a disc round all of it: 64 blocks
        // across the cell on the two finest levels (where the pictures drawn largest read),
        // 32 on the others. The same outline within a texel or two, for far less work.
        const auto cellTexels = static_cast<int>(std::lround(cell.w * fw));
        const int across = level < 2 ? 64 : 32;
        const int block = std::max((cellTexels + across / 2) / across, 1);
        const int x0 = std::max(static_cast<int>(std::floor(cell.x * fw)) - 1, 0);
        const int x1 = std::min(static_cast<int>(std::ceil((cell.x + cell.w) * fw)) + 1, w);
        const int y0 = std::max(static_cast<int>(std::floor(cell.y * fh)) - 1, 0);
        const int y1 = std::min(static_cast<int>(std::ceil((cell.y + cell.h) * fh)) + 1, h);
        const float blockReach =
            0.5f * static_cast<float>(block - 1) * std::sqrt(tx * tx + ty * ty) + reach + 1e-3f;
        auto inked = [&](int x, int y) {
            const uint8_t* t =
                &texels[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) *
                        4];
            return t[0] != 0 || t[3] != 0;
        };
        for (int by = y0; by < y1; by += block)
            for (int bx = x0; bx < x1; bx += block) {
                const int ex = std::min(bx + block, x1), ey = std::min(by + block, y1);
                bool any = false;
                for (int y = by; y < ey && !any; ++y)
                    for (int x = bx; x < ex && !any; ++x)
                        any = inked(x, y);
                if (!any) continue;
                // The block's middle texel centre; a cut-off block at the edge keeps its place.
                const float cx = static_cast<float>(bx) + 0.5f * static_cast<float>(block);
                const float cy = static_cast<float>(by) + 0.5f * static_cast<float>(block);
                const glm::vec2 q((cx / fw - cell.x) / cell.w - 0.5f,
                                  (cy / fh - cell.y) / cell.h - 0.5f);
                mark(q, blockReach);
            }

        InkOutline outline;
        if (std::all_of(farthest.begin(), farthest.end(), [](float f) { return f <= 0.0f; })) {
            outlines.push_back(outline);
            continue;
        }
        // Sector k lies between rays k and k + 1.
        std::vector<float> outer(n), inner(n);
        const float widen = 1.0f / std::cos(step * 0.5f);
        for (size_t i = 0; i < n; ++i) {
            const size_t before = (i + n - 1) % n;
            outer[i] = std::min(std::max(farthest[before], farthest[i]) * widen, exit[i]);
        }
        // A sector whose outer chord was cut short by the quad's edge on one ray only may pass
        // inside its ink: its other point goes out to the edge too, and the chord is then the
        // edge itself (no corner lies inside a sector). Points only move out: this ends.
        for (bool moved = true; moved;) {
            moved = false;
            for (size_t k = 0; k < n; ++k) {
                const size_t next = (k + 1) % n;
                const bool cutK = outer[k] >= exit[k], cutNext = outer[next] >= exit[next];
                if (farthest[k] <= 0.0f || cutK == cutNext) continue;
                if (distanceToOrigin(dir[k] * outer[k], dir[next] * outer[next]) >= farthest[k])
                    continue;
                outer[cutK ? next : k] = exit[cutK ? next : k];
                moved = true;
            }
        }
        outline.area = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            const size_t before = (i + n - 1) % n;
            inner[i] = std::clamp(std::min(nearest[before], nearest[i]), 0.0f, outer[i]);
        }
        for (size_t k = 0; k < n; ++k) {
            const size_t next = (k + 1) % n;
            outline.area +=
                0.5f * std::sin(step) * (outer[k] * outer[next] - inner[k] * inner[next]);
        }
        outline.wholeQuad = outline.area > 0.9f;
        if (!outline.wholeQuad) {
            outline.strip.reserve(2 * n + 2);
            for (size_t i = 0; i <= n; ++i) {
                outline.strip.push_back(dir[i % n] * inner[i % n]);
                outline.strip.push_back(dir[i % n] * outer[i % n]);
            }
        }
        outlines.push_back(std::move(outline));
    }
    return outlines;
}

} // namespace mv
