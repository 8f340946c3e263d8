/*
 * Paints the sprite and icon pictures on the CPU and returns them as one RGBA atlas with its
 * smaller mip levels. The picture functions near the top map a point of a cell to four channel
 * values, built from the distance helpers and a seeded hash, so the same seed gives the same
 * picture again. buildSpriteAtlas first fixes the rectangle of each cell and queues a paint job
 * for the wanted ones, then lets several threads share the queue, and averages the finished texels
 * down once they have joined. The order in which pictures are added decides where they lie, so it
 * must not depend on the part asked for.
 */
#include "art/atlas.h"

#include "art/workers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <stdexcept>
#include <thread>

namespace mv {

namespace {

using glm::vec2;
using glm::vec4;

constexpr int cellPx = 256; // a slot; small pictures take a quarter of one
// The atlas is 2048 x 512 texels, 16 slots. The twelve large pictures take one each, and the
// fifteen small ones share the last four, four to a slot.
constexpr int columns = 8, rows = 2;
constexpr int mipLevels = 6; // down to 8 texels a slot
constexpr float pi = 3.14159265f, tau = 2.0f * pi;

// Mixes seed and index into a repeatable value from 0 to 1, both ends included, from the low 24
// bits of the hash. Unsigned overflow wraps by definition, so the pictures don't vary with the
// platform's integers. Callers space their indices (0, 10, 20 and so on) so that two properties of
// a picture don't share a value.
float hashf(uint32_t seed, uint32_t i) {
    uint32_t h = seed * 0x9e3779b9u + i * 0x85ebca6bu + 0x27d4eb2fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0xffffffu);
}

float smoothstep(float e0, float e1, float x) {
    // The edges may come in falling order, which many callers use to get 1 below and 0 above:
    // smoothstep(1.0, 0.2, 0.6) has t = -0.4 / -0.8 = 0.5 and gives 0.5. Equal edges would divide
    // by zero.
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// ---- 2D distances (negative inside) --------------------------------------------------------

float sdBox(vec2 p, vec2 b) {
    vec2 d = glm::abs(p) - b;
    // Outside, the first term is the distance to the nearest side or corner and the second is 0;
    // inside, the first is 0 and the second is the negative distance to the nearest side.
    return glm::length(glm::max(d, vec2(0.0f))) + std::min(std::max(d.x, d.y), 0.0f);
}

float sdRoundBox(vec2 p, vec2 b, float r) {
    // The box shrinks by r before it is grown again, so b stays the outer half size; r must not
    // exceed the smaller half side.
    return sdBox(p, b - r) - r;
}

float sdSegment(vec2 p, vec2 a, vec2 b) {
    vec2 pa = p - a, ba = b - a;
    // h is the nearest point's place along the segment, held between its ends. The ends must
    // differ, or this divides zero by zero.
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h);
}

float sdTriangle(vec2 p, vec2 p0, vec2 p1, vec2 p2) {
    vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
    vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
    vec2 pq0 = v0 - e0 * std::clamp(glm::dot(v0, e0) / glm::dot(e0, e0), 0.0f, 1.0f);
    vec2 pq1 = v1 - e1 * std::clamp(glm::dot(v1, e1) / glm::dot(e1, e1), 0.0f, 1.0f);
    vec2 pq2 = v2 - e2 * std::clamp(glm::dot(v2, e2) / glm::dot(e2, e2), 0.0f, 1.0f);
    // The sign of the winding, so that the corners may be given in either turning order.
    float s = e0.x * e2.y - e0.y * e2.x > 0 ? 1.0f : -1.0f;
    // x keeps the smallest squared distance to an edge, y the smallest side test. y is positive
    // only if the point is on the inner side of all three edges, which makes the result negative.
    vec2 d = glm::min(glm::min(vec2(glm::dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                               vec2(glm::dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                      vec2(glm::dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
    return -std::sqrt(d.x) * (d.y > 0 ? 1.0f : -1.0f);
}

// Mirrors the point into one half-arm of the star, so a single edge has to be measured. r is the
// radius of the tips, one of them pointing up, and rf the inner corners' share of it: star()
// passes 0.62 and 0.45, which puts the inner corners at 0.279.
float sdStar5(vec2 p, float r, float rf) {
    const vec2 k1(0.809016994375f, -0.587785252292f), k2(-k1.x, k1.y);
    p.x = std::abs(p.x);
    p -= 2.0f * std::max(glm::dot(k1, p), 0.0f) * k1;
    p -= 2.0f * std::max(glm::dot(k2, p), 0.0f) * k2;
    p.x = std::abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0, 1);
    float h = std::clamp(glm::dot(p, ba) / glm::dot(ba, ba), 0.0f, r);
    return glm::length(p - ba * h) * (p.y * ba.x - p.x * ba.y > 0 ? 1.0f : -1.0f);
}

vec2 rotate(vec2 p, float a) {
    float c = std::cos(a), s = std::sin(a);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// ---- sprite pictures: uv in [-1, 1], y up; each returns the cell's four channels -----------

constexpr float aa = 2.0f / 128.0f * 1.5f; // edge softness: 1.5 texels of a small cell

vec4 disc(vec2 uv) {
    float r = glm::length(uv);
    // Shade falls from 1 to 0.72 at the rim, and the highlight sits off centre to the upper left.
    return {smoothstep(1.0f, 0.85f - aa, r), 1.0f - 0.28f * smoothstep(0.4f, 1.0f, r),
            0.55f * smoothstep(0.38f, 0.0f, glm::length(uv - vec2(-0.32f, 0.34f))), 0.0f};
}

// Stains: a wobbly outline with a few spikes, droplets around it; a darker rim where the
// juice collects.
struct Stain {
    float radius[512];
    vec2 drops[9];
    float dropRadius[9];

    // Works out the outline once as a radius for 512 directions, so that painting a texel needs
    // only a lookup instead of seven exponentials.
    explicit Stain(uint32_t seed) {
        float phase[3] = {hashf(seed, 0) * tau, hashf(seed, 1) * tau, hashf(seed, 2) * tau};
        float spikeAt[7], spikeLen[7];
        for (uint32_t i = 0; i < 7; ++i) {
            spikeAt[i] = hashf(seed, 10 + i) * tau;
            spikeLen[i] = 0.1f + 0.2f * hashf(seed, 20 + i);
        }
        for (int k = 0; k < 512; ++k) {
            float a = static_cast<float>(k) / 512.0f * tau;
            // The sine multipliers must be whole numbers, or the outline would jump where the
            // angle wraps from tau to 0.
            float r = 0.5f + 0.05f * std::sin(3 * a + phase[0]) +
                      0.04f * std::sin(5 * a + phase[1]) + 0.025f * std::sin(9 * a + phase[2]);
            for (int i = 0; i < 7; ++i) {
                // The remainder gives the shorter way round, from -pi to pi, so a spike close to
                // angle 0 also shapes the directions just below tau.
                float d = std::remainder(a - spikeAt[i], tau);
                r += spikeLen[i] * std::exp(-d * d * 70.0f);
            }
            radius[k] = r;
        }
        for (uint32_t i = 0; i < 9; ++i) {
            float a = hashf(seed, 30 + i) * tau;
            // A droplet reaches at most 0.66 + 0.24 + 0.07 = 0.97 from the middle, inside the
            // cell's inscribed circle even with its soft edge.
            float dist = 0.66f + 0.24f * hashf(seed, 40 + i);
            drops[i] = dist * vec2(std::cos(a), std::sin(a));
            dropRadius[i] = 0.025f + 0.045f * hashf(seed, 50 + i);
        }
    }

    vec4 operator()(vec2 uv) const {
        float r = glm::length(uv);
        float a = std::atan2(uv.y, uv.x);
        float f = (a < 0 ? a + tau : a) / tau * 512.0f;
        // The masks wrap the index, so the last direction blends into the first and an f rounded
        // up to 512 still reads entry 0. An angle of -pi/2 gives f = 384.
        int i0 = static_cast<int>(f) & 511, i1 = (i0 + 1) & 511;
        float t = f - std::floor(f);
        float R = radius[i0] + (radius[i1] - radius[i0]) * t;
        float body = smoothstep(R + aa, R - aa, r);
        float rim = smoothstep(R - 0.14f, R, r) * body;
        for (int i = 0; i < 9; ++i) {
            float drop =
                smoothstep(dropRadius[i] + aa, dropRadius[i] - aa, glm::length(uv - drops[i]));
            body = std::max(body, drop);
            rim = std::max(rim, drop * 0.6f);
        }
        return {body, 1.0f - 0.3f * rim, 0.0f, 0.0f};
    }
};

vec4 star(vec2 uv) {
    float r = glm::length(uv);
    float d = sdStar5(uv, 0.62f, 0.45f);
    float core = smoothstep(aa, -aa, d);
    // Light falls off outside the star only, since 1 - core removes it inside, and the last factor
    // brings it to 0 at radius 1 so the cell's border cuts nothing off.
    float glow =
        std::exp(-std::max(d, 0.0f) * 7.0f) * 0.55f * (1.0f - core) * smoothstep(1.0f, 0.85f, r);
    return {core, 1.0f, smoothstep(0.35f, 0.0f, r) * 0.5f * core, glow};
}

vec4 cross(vec2 uv) {
    float d = std::min(sdSegment(uv, vec2(-0.55f), vec2(0.55f)),
                       sdSegment(uv, vec2(-0.55f, 0.55f), vec2(0.55f, -0.55f))) -
              0.17f;
    float fill = smoothstep(aa, -aa, d);
    // The same shape grown by 0.08 gives a dark outline at 0.7 coverage; the fill over it has
    // shade 0.88 at mid height and is lighter towards the top.
    float edge = smoothstep(aa, -aa, d - 0.08f);
    return {std::max(fill, edge * 0.7f), 0.1f + (0.78f + 0.12f * uv.y) * fill, 0.0f, 0.0f};
}

vec4 burst(vec2 uv, uint32_t seed) {
    float r = glm::length(uv);
    // The ray count must be whole so that the rays meet again where atan2 jumps from pi to -pi.
    float n = 10.0f + std::floor(hashf(seed, 0) * 8.0f);
    float t = std::atan2(uv.y, uv.x) / tau * n;
    float k = std::floor(t + 0.5f);
    float f = t - k;
    // Brings negative ray numbers into 0 to n - 1, so both sides of the jump name the same ray:
    // with n = 10, k = -5 and k = 5 both give 5.
    auto ray = static_cast<uint32_t>(std::fmod(k + n, n));
    float len = 0.55f + 0.42f * hashf(seed, 100 + ray);
    float wid = 0.12f + 0.22f * hashf(seed, 200 + ray);
    float v = smoothstep(wid, 0.0f, std::abs(f)) * smoothstep(len, len * 0.25f, r);
    float core = std::exp(-r * r * 12.0f) * smoothstep(1.0f, 0.8f, r);
    v = std::max(v, core);
    return {v * 0.35f, 1.0f, core * 0.6f, v * 0.65f};
}

vec4 ring(vec2 uv) {
    float r = glm::length(uv);
    // No fade is needed at the border: at radius 1 the band has dropped to about 0.0003, which
    // rounds to a zero byte.
    float band = std::exp(-std::pow((r - 0.8f) / 0.07f, 2.0f));
    return {band * 0.7f, 1.0f, 0.0f, band * 0.5f};
}

vec4 confetti(vec2 uv, uint32_t seed) {
    vec2 g = uv * 3.5f;
    vec2 id = glm::floor(g);
    vec2 f = g - id - 0.5f;
    // The + 8 keeps both numbers positive before the unsigned conversion, as floor gives -4 to 3
    // here. The result stays below 1000, so the offsets added below don't run into another
    // square's values.
    auto cell =
        static_cast<uint32_t>((static_cast<int>(id.x) + 8) * 31 + (static_cast<int>(id.y) + 8));
    float h = hashf(seed, cell);
    float index = std::floor(hashf(seed, cell + 1000) * 6.0f) / 7.0f;
    float bright = hashf(seed, cell + 2000);
    // Leaves about a third of the squares empty, and those whose middle is near or outside the
    // circle, which includes the half squares along the border. Index and brightness are still
    // written where coverage is 0, so filtering a piece's soft edge doesn't blend in another
    // palette index.
    if (h < 0.35f || glm::length((id + 0.5f) / 3.5f) > 0.95f) return {0.0f, index, bright, 0.0f};
    // The shift is at most 0.175 a side and a piece's half diagonal at most about 0.233, so a
    // turned piece stays within its own square and is not clipped at the next one.
    f -= (vec2(hashf(seed, cell + 3000), hashf(seed, cell + 4000)) - 0.5f) * 0.35f;
    f = rotate(f, h * 31.4f);
    float size = 0.12f + 0.08f * hashf(seed, cell + 5000);
    float d = sdBox(f, vec2(size, size * 0.6f));
    float px = 3.5f * 2.0f / cellPx;
    return {smoothstep(px, -px, d), index, bright, 0.0f};
}

vec4 shadow(vec2 uv) {
    float s = smoothstep(1.0f, 0.15f, glm::length(uv));
    return {s * s, 1.0f, 0.0f, 0.0f};
}

vec4 spark(vec2 uv) {
    float r = glm::length(uv);
    float a = std::atan2(uv.y, uv.x);
    // The cosine of three times the angle peaks six times a turn in absolute value, and the high
    // power thins the peaks to rays.
    float rays = std::pow(std::abs(std::cos(a * 3.0f)), 24.0f) * smoothstep(1.0f, 0.0f, r);
    float core = std::exp(-r * r * 18.0f);
    return {0.0f, 1.0f, std::exp(-r * r * 110.0f),
            std::min((core * 1.3f + rays * 0.9f) / 1.5f, 1.0f)};
}

// ---- icons: distances in icon sizes, the icon's box is [-0.5, 0.5]^2 -----------------------

float icon(IconPicture kind, vec2 p, float& accent) {
    // Only the badge sets an accent, so the others rely on this reset; the caller passes the
    // variable uninitialised.
    accent = 0.0f;
    switch (kind) {
    case IconPicture::Pause:
        return std::min(sdRoundBox(p - vec2(-0.19f, 0.0f), vec2(0.11f, 0.34f), 0.05f),
                        sdRoundBox(p - vec2(0.19f, 0.0f), vec2(0.11f, 0.34f), 0.05f));
    case IconPicture::Life:
    case IconPicture::Close: {
        float k = kind == IconPicture::Close ? 0.26f : 0.32f;
        float w = kind == IconPicture::Close ? 0.07f : 0.11f;
        return std::min(sdSegment(p, vec2(-k), vec2(k)), sdSegment(p, vec2(-k, k), vec2(k, -k))) -
               w;
    }
    case IconPicture::Home: {
        float roof = sdTriangle(p, {-0.44f, 0.02f}, {0.44f, 0.02f}, {0.0f, 0.42f}) - 0.03f;
        float body = sdBox(p - vec2(0.0f, -0.18f), vec2(0.28f, 0.22f));
        float door = sdRoundBox(p - vec2(0.0f, -0.27f), vec2(0.08f, 0.14f), 0.03f);
        // The maximum with the negated door cuts the door out of the body; the minimum then joins
        // the roof to it.
        return std::min(roof, std::max(body, -door));
    }
    case IconPicture::Retry: {
        // An arrow around a circle, open at the top right.
        float ra = 0.29f, th = 0.075f;
        // The gap lies wholly between 0 and pi, so atan2's angle can be compared with its ends
        // without wrapping.
        float ang = std::atan2(p.y, p.x);
        float gap0 = 0.2f, gap1 = 1.15f;
        vec2 e0 = ra * vec2(std::cos(gap0), std::sin(gap0));
        vec2 e1 = ra * vec2(std::cos(gap1), std::sin(gap1));
        float arc = (ang > gap0 && ang < gap1)
                        ? std::min(glm::length(p - e0), glm::length(p - e1)) - th
                        : std::abs(glm::length(p) - ra) - th;
        // t points along the circle from the end at gap0 into the gap, and n outwards. The head is
        // thus 0.4 wide across the line, with its tip 0.22 ahead.
        vec2 t(-std::sin(gap0), std::cos(gap0)), n(std::cos(gap0), std::sin(gap0));
        float head = sdTriangle(p, e0 + n * 0.2f, e0 - n * 0.2f, e0 + t * 0.22f) - 0.01f;
        return std::min(arc, head);
    }
    case IconPicture::Play:
        return sdTriangle(p, {-0.24f, 0.33f}, {-0.24f, -0.33f}, {0.36f, 0.0f}) - 0.04f;
    case IconPicture::Badge: {
        // A scalloped rosette with two notched ribbon tails below it.
        vec2 c = p - vec2(0.0f, 0.1f);
        float ang = std::atan2(c.y, c.x);
        float rosette = glm::length(c) - (0.33f + 0.022f * std::cos(16.0f * ang));
        vec2 q = p - vec2(0.0f, -0.2f);
        vec2 ql = rotate(q + vec2(0.1f, 0.0f), -0.35f), qr = rotate(q - vec2(0.1f, 0.0f), 0.35f);
        auto tail = [](vec2 t) {
            float box = sdBox(t - vec2(0.0f, -0.1f), vec2(0.075f, 0.2f));
            float notch = sdTriangle(t, {-0.08f, -0.31f}, {0.08f, -0.31f}, {0.0f, -0.22f});
            return std::max(box, -notch);
        };
        float tails = std::min(tail(ql), tail(qr));
        float ringLine = std::abs(glm::length(c) - 0.26f) - 0.012f;
        // Marks the ribbon where it shows outside the rosette with 1, and a thin ring within the
        // rosette with 0.6. These are flat regions, not distances like the result.
        accent = std::max(tails < 0 && rosette > 0 ? 1.0f : 0.0f, ringLine < 0 ? 0.6f : 0.0f);
        return std::min(rosette, tails);
    }
    case IconPicture::Count:
        break;
    }
    // Far outside the shape, so a picture without a case above encodes to 0 throughout and its
    // cell is blank.
    return 1.0f;
}

uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

} // namespace

// Smoke: a lumpy puff of a few soft blobs, lit from the upper left, no highlight and no glow.
vec4 smoke(vec2 uv, uint32_t seed) {
    float cover = 0.0f, lit = 0.0f;
    for (uint32_t i = 0; i < 7; ++i) {
        float a = hashf(seed, i) * tau;
        float d = i == 0 ? 0.0f : 0.18f + 0.3f * hashf(seed, 10 + i);
        float r = i == 0 ? 0.5f : 0.22f + 0.18f * hashf(seed, 20 + i);
        vec2 c = d * vec2(std::cos(a), std::sin(a));
        vec2 q = (uv - c) / r;
        float blob = smoothstep(1.0f, 0.2f, glm::length(q));
        // Each blob's top-left is lighter, as if lit by the flash above it.
        float side = std::clamp(0.5f - 0.5f * (q.x - q.y) * 0.7f, 0.0f, 1.0f);
        // The light comes from the strongest blob so far, so this test must run before cover is
        // raised.
        if (blob > cover) lit = side;
        cover = std::max(cover, blob);
    }
    float wisp = 0.85f + 0.15f * std::sin(uv.x * 9.0f + hashf(seed, 40) * tau) *
                             std::sin(uv.y * 7.0f + hashf(seed, 41) * tau);
    cover *= wisp * smoothstep(1.0f, 0.8f, glm::length(uv));
    return {cover * 0.9f, 0.6f + 0.45f * lit, 0.0f, 0.0f};
}

// Throws std::logic_error when the pictures need more slots than the atlas has, before a texel is
// painted. The result has the full size whichever part is asked for.
SpriteAtlas buildSpriteAtlas(AtlasPart part) {
    SpriteAtlas atlas;
    atlas.width = columns * cellPx;
    atlas.height = rows * cellPx;
    std::vector<uint8_t> texels(
        static_cast<size_t>(atlas.width) * static_cast<size_t>(atlas.height) * 4, 0);

    // Each job paints one cell from a function of the cell's uv.
    struct Job {
        int x, y, size; // texels
        std::function<vec4(vec2)> paint;
    };
    std::vector<Job> jobs;
    int slots = 0, quarter = 4;
    // Gives a picture its place and writes the cell's rectangle even if the picture is not to be
    // painted in this part. Large pictures must be added before the small ones: a small one takes
    // its quarter from the newest slot, so a large one added in between would be painted over.
    auto add = [&](AtlasCell& cell, std::function<vec4(vec2)> paint, bool small = false,
                   bool firstFrames = false) {
        int x, y, size = small ? cellPx / 2 : cellPx;
        if (small) {
            // Starting at 4 makes the first small picture open a slot. That is slot 12, so the
            // star lies at (1024, 256), the disc at (1152, 256) and the cross at (1024, 384).
            if (quarter == 4) quarter = 0, ++slots;
            int slot = slots - 1;
            x = (slot % columns) * cellPx + (quarter % 2) * size;
            y = (slot / columns) * cellPx + (quarter / 2) * size;
            ++quarter;
        } else {
            x = (slots % columns) * cellPx;
            y = (slots / columns) * cellPx;
            ++slots;
        }
        // Half a texel inset keeps filtering inside the cell.
        cell.x = (static_cast<float>(x) + 0.5f) / static_cast<float>(atlas.width);
        cell.y = (static_cast<float>(y) + 0.5f) / static_cast<float>(atlas.height);
        // One texel less than the size, as the inset applies at both ends: a slot at x = 256 is
        // sampled from 256.5 to 511.5.
        cell.w = (static_cast<float>(size) - 1.0f) / static_cast<float>(atlas.width);
        cell.h = (static_cast<float>(size) - 1.0f) / static_cast<float>(atlas.height);
        if (part == AtlasPart::All || (part == AtlasPart::FirstFrames) == firstFrames)
            jobs.push_back({x, y, size, std::move(paint)});
    };
    for (uint32_t i = 0; i < 5; ++i) {
        atlas.stains.emplace_back();
        // Shared, so that copies of the paint function don't copy the outline table; painting only
        // reads it.
        auto stain = std::make_shared<Stain>(i * 7 + 3);
        add(atlas.stains.back(), [stain](vec2 uv) { return (*stain)(uv); });
    }
    for (uint32_t i = 0; i < 3; ++i) {
        atlas.confetti.emplace_back();
        add(atlas.confetti.back(), [i](vec2 uv) { return confetti(uv, i * 13 + 5); });
    }
    for (uint32_t i = 0; i < 3; ++i) {
        atlas.bursts.emplace_back();
        add(atlas.bursts.back(), [i](vec2 uv) { return burst(uv, i * 11 + 2); });
    }
    add(atlas.ring, ring, false, true);
    add(atlas.star, star, true);
    add(atlas.disc, disc, true, true);
    add(atlas.cross, cross, true);
    add(atlas.shadow, shadow, true, true);
    add(atlas.spark, spark, true);
    for (uint32_t i = 0; i < 3; ++i) {
        atlas.smoke.emplace_back();
        add(
            atlas.smoke.back(), [i](vec2 uv) { return smoke(uv, i * 17 + 4); }, true);
    }
    for (int k = 0; k < static_cast<int>(IconPicture::Count); ++k) {
        auto kind = static_cast<IconPicture>(k);
        add(
            atlas.icons[k],
            [kind](vec2 uv) {
                float accent;
                float d = icon(kind, uv * (0.5f * iconCellSpan), accent);
                // Maps distance to the red channel: the edge gives 0.5, 0.12 icon sizes inside
                // gives 1 and 0.12 outside gives 0; anything further is clamped in toByte.
                return vec4(0.5f - d / (2.0f * iconDistanceRange), accent, 0.0f, 0.0f);
            },
            true, true);
    }

    // Every slot is taken now: a picture more needs another row (rows above).
    if (slots > columns * rows) throw std::logic_error("sprite atlas: more pictures than slots");

    // Hands each job number to one thread. Jobs cover separate texels and the paint functions
    // change nothing shared, so the painting needs no lock.
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t k; (k = next++) < jobs.size();) {
            const Job& job = jobs[k];
            auto n = static_cast<float>(job.size);
            for (int j = 0; j < job.size; ++j)
                for (int i = 0; i < job.size; ++i) {
                    // Samples at the texel's middle: in a 128 texel cell the first is at -0.996.
                    // Row 0 is the bottom of the picture.
                    vec2 uv((static_cast<float>(i) + 0.5f) / n * 2.0f - 1.0f,
                            (static_cast<float>(j) + 0.5f) / n * 2.0f - 1.0f);
                    vec4 c = job.paint(uv);
                    const size_t x = static_cast<size_t>(job.x) + static_cast<size_t>(i);
                    const size_t y = static_cast<size_t>(job.y) + static_cast<size_t>(j);
                    uint8_t* px = &texels[(y * static_cast<size_t>(atlas.width) + x) * 4];
                    px[0] = toByte(c.x);
                    px[1] = toByte(c.y);
                    px[2] = toByte(c.z);
                    px[3] = toByte(c.w);
                }
        }
    };
    const unsigned threads = artThreads(6);
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread works too; with a count of 1 it does everything
    // itself.
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    // Joining must come before texels is moved into the levels, since the workers write through a
    // reference to it.
    for (std::thread& t : pool)
        t.join();

    // Smaller levels by averaging 2 x 2 texels (the GL's own mipmap generation is slow on
    // llvmpipe).
    atlas.levels.push_back(std::move(texels));
    for (int level = 1, w = atlas.width / 2, h = atlas.height / 2; level < mipLevels;
         ++level, w /= 2, h /= 2) {
        // Holds only until the push_back at the end of the pass, which may move the levels, so it
        // is fetched anew each time.
        const std::vector<uint8_t>& up = atlas.levels.back();
        std::vector<uint8_t> down(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        auto upWidth = static_cast<size_t>(w) * 2;
        for (size_t y = 0; y < static_cast<size_t>(h); ++y)
            for (size_t x = 0; x < static_cast<size_t>(w); ++x)
                for (size_t c = 0; c < 4; ++c) {
                    // a is the lower left texel of the block and b the one above it. Cells start
                    // at multiples of 128 and are halved five times, so a block doesn't mix two
                    // cells even at the smallest level.
                    size_t a = ((2 * y) * upWidth + 2 * x) * 4 + c, b = a + upWidth * 4;
                    down[(y * static_cast<size_t>(w) + x) * 4 + c] =
                        static_cast<uint8_t>((up[a] + up[a + 4] + up[b] + up[b + 4] + 2) / 4);
                }
        atlas.levels.push_back(std::move(down));
    }
    return atlas;
}

} // namespace mv
