#include "art/board.h"

#include "art/workers.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <thread>

namespace mv {

namespace {

uint32_t hash2(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float unit(uint32_t h) {
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0xffffffu);
}

// A coordinate of value noise: the lattice cell it lies in and how far across, eased.
struct Lattice {
    int cell;
    float t;
};

Lattice lattice(float v) {
    float f = std::floor(v);
    float t = v - f;
    return {static_cast<int>(f), t * t * (3 - 2 * t)};
}

// Value noise in 0..1 on an integer lattice, smooth between lattice points.
inline float noise2(Lattice x, Lattice y, uint32_t seed) {
    int ix = x.cell, iy = y.cell;
    float tx = x.t, ty = y.t;
    float a = unit(hash2(ix, iy, seed)), b = unit(hash2(ix + 1, iy, seed));
    float c = unit(hash2(ix, iy + 1, seed)), d = unit(hash2(ix + 1, iy + 1, seed));
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float noise2(float x, float y, uint32_t seed) {
    return noise2(lattice(x), lattice(y), seed);
}

// A channel of 0..1 as a byte, rounded half away from zero as std::lround does, without its
// library call: the fraction left by truncating is exact, so it decides the rounding exactly.
uint8_t toByte(float v) {
    const float scaled = std::clamp(v, 0.0f, 1.0f) * 255.0f;
    const int whole = static_cast<int>(scaled);
    return static_cast<uint8_t>(whole + (scaled - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

struct Plank {
    float top, bottom; // texel rows
    float tone;        // brightness factor
    float hue;         // 0 = reddish, 1 = yellowish
    float joint;       // texel column of its butt joint (may lie outside the texture)
    uint32_t seed, seedAfterJoint;
    float knotX, knotY, knotSize; // knotSize 0 = none
    float pith; // texel row (relative to the plank's top) the growth rings curve around
};

} // namespace

std::vector<uint8_t> buildBoardTexture(int width, int height, uint32_t seed) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    const int plankCount = 6;
    const float plankH = static_cast<float>(height) / plankCount;
    std::vector<Plank> planks(plankCount);
    for (int i = 0; i < plankCount; ++i) {
        uint32_t h = hash2(i, 101, seed);
        Plank& p = planks[static_cast<size_t>(i)];
        p.top = static_cast<float>(i) * plankH;
        p.bottom = p.top + plankH;
        p.tone = 0.82f + 0.3f * unit(h);
        p.hue = unit(hash2(i, 202, seed));
        p.joint = (0.15f + 0.7f * unit(hash2(i, 303, seed))) * static_cast<float>(width);
        if (i % 3 == 2) p.joint = -1e6f; // some planks run the full width
        p.seed = hash2(i, 404, seed);
        p.seedAfterJoint = hash2(i, 505, seed);
        p.knotSize =
            unit(hash2(i, 606, seed)) < 0.5f ? 10.0f + 8.0f * unit(hash2(i, 707, seed)) : 0.0f;
        p.knotX = unit(hash2(i, 808, seed)) * static_cast<float>(width);
        p.knotY = p.top + plankH * (0.3f + 0.4f * unit(hash2(i, 909, seed)));
        // Quarter-sawn planks show straight lines, flat-sawn ones arcs around a pith outside.
        float cut = unit(hash2(i, 1010, seed));
        p.pith = plankH * (cut < 0.5f ? -0.4f - 1.5f * cut : 1.4f + 1.5f * (cut - 0.5f));
    }

    const glm::vec3 dark(0.15f, 0.072f, 0.038f), mid(0.3f, 0.155f, 0.078f),
        light(0.43f, 0.25f, 0.12f), yellowish(0.38f, 0.235f, 0.1f);
    const float gap = std::max(2.0f, static_cast<float>(height) / 220.0f);

    // What depends on the column only, worked out once: the rings' slow wander along each plank
    // and their spacing (each side of a plank's joint has its own), and where each column lies
    // on the lattices of the noise that varies along x.
    const size_t columns = static_cast<size_t>(width);
    std::vector<float> wander(static_cast<size_t>(plankCount) * 2 * columns);
    std::vector<float> spacings(wander.size());
    for (int i = 0; i < plankCount; ++i)
        for (int side = 0; side < 2; ++side) {
            const Plank& p = planks[static_cast<size_t>(i)];
            uint32_t s = side ? p.seedAfterJoint : p.seed;
            size_t row = (static_cast<size_t>(i) * 2 + static_cast<size_t>(side)) * columns;
            for (int x = 0; x < width; ++x) {
                float fx = static_cast<float>(x) + 0.5f;
                wander[row + static_cast<size_t>(x)] =
                    26.0f * noise2(fx * 0.0035f, 0.5f, s) + 7.0f * noise2(fx * 0.012f, 1.5f, s);
                spacings[row + static_cast<size_t>(x)] =
                    0.3f + 0.16f * noise2(fx * 0.004f, 7.5f, s);
            }
        }
    struct Column {
        Lattice ring, fibre, blotch;
    };
    std::vector<Column> byColumn(columns);
    for (int x = 0; x < width; ++x) {
        float fx = static_cast<float>(x) + 0.5f;
        byColumn[static_cast<size_t>(x)] = {lattice(fx * 0.01f), lattice(fx * 0.03f),
                                            lattice(fx * 0.006f)};
    }
    const glm::vec3 darkKnot = dark * 0.7f;
    // A column far from a joint keeps the shade its seams give it.
    const float clearOfJoint = 0.3f + 0.7f * smoothstep(0.0f, gap * 1.1f, gap * 2.5f);

    auto shadeRows = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float fy = static_cast<float>(y) + 0.5f;
            int pi = std::min(plankCount - 1, static_cast<int>(fy / plankH));
            const Plank& p = planks[static_cast<size_t>(pi)];
            float inPlank = fy - p.top;
            const glm::vec3 base = glm::mix(mid, yellowish, p.hue * 0.6f);
            const Lattice fibreY = lattice(fy * 0.9f), blotchY = lattice(fy * 0.02f);
            const Lattice ringY = lattice(inPlank * 0.04f);
            // Seams: a dark gap between planks, a lit top edge just below it and a soft
            // shadow above it (the light comes from the top).
            float edgeTop = inPlank, edgeBottom = plankH - inPlank;
            float rowShade = 1.0f;
            rowShade *= 0.25f + 0.75f * smoothstep(0.0f, gap, edgeTop);
            rowShade *= 0.25f + 0.75f * smoothstep(0.0f, gap * 0.8f, edgeBottom);
            rowShade *= 1.0f + 0.25f * smoothstep(gap * 2.5f, gap, edgeTop) *
                                   smoothstep(gap * 0.5f, gap, edgeTop);
            rowShade *= 1.0f - 0.25f * smoothstep(gap * 6.0f, gap, edgeBottom);
            bool knotRow = p.knotSize > 0 && std::abs(fy - p.knotY) < p.knotSize * 3.0f;
            const float* wanderRow = &wander[static_cast<size_t>(pi) * 2 * columns];
            const float* spacingRow = &spacings[static_cast<size_t>(pi) * 2 * columns];
            uint8_t* px = &rgba[static_cast<size_t>(y) * columns * 4];
            for (int x = 0; x < width; ++x, px += 4) {
                float fx = static_cast<float>(x) + 0.5f;
                bool after = fx > p.joint;
                uint32_t s = after ? p.seedAfterJoint : p.seed;
                size_t at = (after ? columns : 0) + static_cast<size_t>(x);
                const Column& col = byColumn[static_cast<size_t>(x)];
                // Grain: growth rings wander slowly along the plank; fine fibres stretch along x.
                float ky = inPlank;
                Lattice ringAt = ringY;
                bool nearKnot = knotRow && std::abs(fx - p.knotX) < p.knotSize * 8.0f;
                if (nearKnot) {
                    float dx = (fx - p.knotX) / (p.knotSize * 2.6f),
                          dy = (fy - p.knotY) / p.knotSize;
                    float d2 = dx * dx + dy * dy;
                    ky += (fy < p.knotY ? -1.0f : 1.0f) * p.knotSize * 1.4f * std::exp(-d2 * 0.6f);
                    ringAt = lattice(ky * 0.04f);
                }
                float w = wanderRow[at];
                // Rings: arcs around the pith, their spacing drifting along the plank.
                float dist = std::abs(ky + w - p.pith);
                float spacing = spacingRow[at];
                float ring = std::sin(dist * spacing + 2.0f * noise2(col.ring, ringAt, s + 1));
                float rings = smoothstep(0.6f, 1.0f, ring);
                // Fibres: faint long streaks, a few of them dark.
                float fibre = noise2(col.fibre, fibreY, s + 2);
                float streak = smoothstep(0.74f, 0.92f, fibre);
                float blotch = noise2(col.blotch, blotchY, s + 3);
                glm::vec3 c = glm::mix(base, light, 0.35f * blotch + 0.25f * fibre);
                c = glm::mix(c, dark,
                             0.5f * rings + 0.25f * (1.0f - fibre) * fibre + 0.3f * streak);
                c *= p.tone;
                if (nearKnot) {
                    float dx = (fx - p.knotX) / p.knotSize,
                          dy = (fy - p.knotY) / (p.knotSize * 0.7f);
                    float d = std::sqrt(dx * dx + dy * dy);
                    c = glm::mix(c, darkKnot, 0.85f * smoothstep(0.9f, 0.3f, d));
                    c = glm::mix(c, dark, 0.4f * smoothstep(0.15f, 0.0f, std::abs(d - 1.2f)));
                }
                float shade = rowShade;
                float jd = std::abs(fx - p.joint);
                if (jd < gap * 2.5f) {
                    shade *= 0.3f + 0.7f * smoothstep(0.0f, gap * 1.1f, jd);
                    if (fx > p.joint) shade *= 1.0f + 0.2f * smoothstep(gap * 2.5f, gap, jd);
                } else {
                    shade *= clearOfJoint;
                }
                c *= shade;
                px[0] = toByte(c[0]);
                px[1] = toByte(c[1]);
                px[2] = toByte(c[2]);
                px[3] = 255;
            }
        }
    };

    // Rows are independent; a few threads keep start-up short.
    const unsigned threads = artThreads(6);
    std::vector<std::thread> workers;
    int rowsEach = (height + static_cast<int>(threads) - 1) / static_cast<int>(threads);
    for (unsigned t = 1; t < threads; ++t) {
        int y0 = static_cast<int>(t) * rowsEach, y1 = std::min(height, y0 + rowsEach);
        if (y0 < y1) workers.emplace_back(shadeRows, y0, y1);
    }
    shadeRows(0, std::min(height, rowsEach));
    for (std::thread& w : workers)
        w.join();
    return rgba;
}

} // namespace mv
