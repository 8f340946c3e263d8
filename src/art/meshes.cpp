/*
 * Builds triangle meshes for fruits, cut halves and bombs out of closed parametric surfaces. Each
 * fruit function returns a list of parts, and the builder samples a part's position and colour
 * functions on a (u, v) grid, finds normals by finite differences and picks the winding from the
 * signed volume. For a half it samples only the kept range of the surface and closes it with a
 * flat fan at x = 0. Cut-face triangles are gathered apart and appended last, so they form one
 * index range. Keys are made canonical before anything is built.
 */
#include "art/meshes.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace mv {

namespace {

// Rounded to float this lies slightly above π, so sin(v * pi) at v = 1 comes out a little below
// zero. The shape code clamps such sines at 0 before using them.
constexpr float pi = 3.14159265f;
constexpr float tau = 2.0f * pi;

using glm::vec2;
using glm::vec3;
using glm::vec4;

// Repeatable pseudo-random value in 0..1 for a lattice point. The arithmetic is unsigned so that
// overflow wraps by definition, and negative coordinates convert to large values in a defined way.
float hash3(int x, int y, int z) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(z) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0xffffffu);
}

// Smooth value noise in 0..1.
float noise(vec3 p) {
    // floor rather than truncation keeps f in 0..1 for negative coordinates too. At -0.25 the cell
    // is -1 and f is 0.75, so the pattern runs across the origin without a break.
    vec3 i = glm::floor(p), f = p - i;
    // The weights have zero slope at 0 and 1, which hides the lattice cells' borders.
    vec3 w = f * f * (3.0f - 2.0f * f);
    int x = static_cast<int>(i.x), y = static_cast<int>(i.y), z = static_cast<int>(i.z);
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    float x00 = lerp(hash3(x, y, z), hash3(x + 1, y, z), w.x);
    float x10 = lerp(hash3(x, y + 1, z), hash3(x + 1, y + 1, z), w.x);
    float x01 = lerp(hash3(x, y, z + 1), hash3(x + 1, y, z + 1), w.x);
    float x11 = lerp(hash3(x, y + 1, z + 1), hash3(x + 1, y + 1, z + 1), w.x);
    return lerp(lerp(x00, x10, w.y), lerp(x01, x11, w.y), w.z);
}

// Also works with the edges swapped: e0 > e1 gives a ramp falling from 1 to 0, which some of the
// colour functions use. The edges must differ, since their difference is the divisor.
float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// How a body is split into the two halves of a cut; both split along the plane x = 0.
enum class Cut {
    None,    // not split: a part goes whole to the half on its side of x = 0
    AroundY, // u turns around +y with x proportional to cos(2πu): side 0 is u in [-1/4, 1/4]
    AlongV,  // v runs from -x to +x, the ring v = 1/2 lies in x = 0: side 0 is v in [1/2, 1]
};

// A closed parametric surface: u in [0, 1] wraps around, v in [0, 1] goes pole to pole.
struct Part {
    // Must accept u a little outside [0, 1], because normals sample on both sides of u and a
    // half's grid can start at u = -1/4. Sampled v stays within [0, 1].
    std::function<vec3(float u, float v)> at;
    // Gets the point `at` returned for the same (u, v). Patterns built on p match at the u seam by
    // themselves; those built on u must wrap.
    std::function<vec3(float u, float v, vec3 p)> color;
    MeshMaterial material = MeshMaterial::Skin;
    float bump = 0.0f;
    float gloss = 0.5f;
    // Grid steps around and pole to pole. A half takes half the steps in the direction it is
    // split, so an even number there keeps the whole fruit's spacing.
    int nu = 20, nv = 10;
    Cut cut = Cut::None;
    vec3 flesh{1.0f}; // colour of the cut face
};

struct Builder {
    MeshData mesh;
    // Kept apart while parts are added, because several parts may follow the one that has the cut
    // face.
    std::vector<uint32_t> flesh; // cut-face triangles, appended after the rest

    // Samples a rectangle of (u, v) into (nu + 1) * (nv + 1) vertices: 20 by 10 steps give 231.
    // The first and last columns of a full turn coincide in space but stay separate vertices.
    void addGrid(const Part& part, float u0, float u1, int nu, float v0, float v1, int nv,
                 float orient) {
        auto base = static_cast<uint32_t>(mesh.vertices.size());
        for (int j = 0; j <= nv; ++j) {
            float v = v0 + (v1 - v0) * static_cast<float>(j) / static_cast<float>(nv);
            for (int i = 0; i <= nu; ++i) {
                float u = u0 + (u1 - u0) * static_cast<float>(i) / static_cast<float>(nu);
                vec3 p = part.at(u, v);
                mesh.vertices.push_back({p, normalAt(part, u, v, orient), part.color(u, v, p),
                                         surface(part), vec3(0.0f)});
            }
        }
        // Offsets by `base` because all parts share one vertex buffer.
        auto idx = [&](int i, int j) { return base + static_cast<uint32_t>(j * (nu + 1) + i); };
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i) {
                // The diagonal runs from a to c. At the v = 0 pole a and b coincide, so only the
                // second triangle survives; at v = 1 c and d coincide and only the first does.
                uint32_t a = idx(i, j), b = idx(i + 1, j), c = idx(i + 1, j + 1), d = idx(i, j + 1);
                addTriangle(a, b, c, orient);
                addTriangle(a, c, d, orient);
            }
    }

    // Triangles that collapse to a line (the rows at a pole) are left out.
    void addTriangle(uint32_t a, uint32_t b, uint32_t c, float orient) {
        // These references hold only as long as no vertex is pushed, and this method touches
        // nothing but the index list.
        const vec3 &pa = mesh.vertices[a].position, &pb = mesh.vertices[b].position,
                   &pc = mesh.vertices[c].position;
        constexpr float same = 1e-6f;
        if (glm::distance(pa, pb) < same || glm::distance(pb, pc) < same ||
            glm::distance(pa, pc) < same)
            return;
        // Swapping two corners reverses the winding, which keeps triangles counter-clockwise from
        // outside on surfaces whose (u, v) directions face inwards.
        if (orient > 0)
            mesh.indices.insert(mesh.indices.end(), {a, b, c});
        else
            mesh.indices.insert(mesh.indices.end(), {a, c, b});
    }

    // A flat fan closing a cut: `outline` is a loop of points lying in the plane x = 0.
    void addCap(const Part& part, const std::vector<vec3>& outline, int side) {
        // The hub is the average of the outline points, so the outline must not be empty. The fan
        // covers the face without overlap only if each edge can be seen from this hub.
        vec3 centre(0.0f);
        for (vec3 p : outline)
            centre += p;
        centre /= static_cast<float>(outline.size());
        centre.x = 0.0f;
        // Side 0 keeps x >= 0, so its cut face looks towards -x; side 1 is the mirror case.
        vec3 n = side == 0 ? vec3(-1, 0, 0) : vec3(1, 0, 0);
        // In-plane axes as seen by someone looking at the face: e1 to their right, e2 up.
        vec3 e1 = side == 0 ? vec3(0, 0, 1) : vec3(0, 0, -1), e2(0, 1, 0);
        vec4 surf(static_cast<float>(MeshMaterial::Flesh), 0.0f, 0.0f, 0.9f);
        // The rim gets its own vertices instead of reusing the peel's. Normal, colour and material
        // all change abruptly there, and shared vertices would smear them across the edge.
        auto base = static_cast<uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({centre, n, part.flesh, surf, vec3(0.0f)});
        for (vec3 p : outline) {
            // The cosine at a quarter turn isn't exactly zero in floats, so the points are pressed
            // onto the plane.
            p.x = 0.0f;
            vec3 d = p - centre;
            mesh.vertices.push_back(
                {p, n, part.flesh, surf, vec3(glm::dot(d, e1), glm::dot(d, e2), 1.0f)});
        }
        auto count = static_cast<uint32_t>(outline.size());
        for (uint32_t m = 0; m < count; ++m) {
            uint32_t a = base + 1 + m, b = base + 1 + (m + 1) % count;
            // The cross product's sign along n tells which way the triangle turns, so the outline
            // may be given in either direction. Slivers with practically no area are skipped.
            vec3 g =
                glm::cross(mesh.vertices[a].position - centre, mesh.vertices[b].position - centre);
            float facing = glm::dot(g, n);
            if (std::abs(facing) < 1e-9f) continue;
            if (facing > 0)
                flesh.insert(flesh.end(), {base, a, b});
            else
                flesh.insert(flesh.end(), {base, b, a});
        }
    }

    // Adds the whole part when `half` is negative, otherwise what belongs to side 0 or 1. The
    // orientation is measured on the complete surface first, because an open half has no
    // meaningful enclosed volume.
    void addPart(const Part& part, int half) {
        float orient = orientation(part);
        if (half < 0) {
            addGrid(part, 0.0f, 1.0f, part.nu, 0.0f, 1.0f, part.nv, orient);
            return;
        }
        if (part.cut == Cut::None) {
            // Exactly one of the two halves gets an unsplit part; a sum of exactly zero goes to
            // side 0. The apple's stem leans to +x and lands on side 0, while its leaf points to
            // -x and lands on side 1.
            if ((centroidX(part) >= 0.0f) == (half == 0))
                addGrid(part, 0.0f, 1.0f, part.nu, 0.0f, 1.0f, part.nv, orient);
            return;
        }
        std::vector<vec3> outline;
        if (part.cut == Cut::AroundY) {
            // Side 0 spans u from -1/4 to 1/4, where cos(2πu) >= 0; side 1 spans 1/4 to 3/4.
            float u0 = half == 0 ? -0.25f : 0.25f, u1 = u0 + 0.5f;
            addGrid(part, u0, u1, part.nu / 2, 0.0f, 1.0f, part.nv, orient);
            // Up one meridian and down the other, visiting each pole once: nv = 10 gives 11 + 9 =
            // 20 points. They use the same v steps as the grid, so cap and peel meet without
            // cracks.
            for (int j = 0; j <= part.nv; ++j)
                outline.push_back(part.at(u1, static_cast<float>(j) / static_cast<float>(part.nv)));
            for (int j = part.nv - 1; j > 0; --j)
                outline.push_back(part.at(u0, static_cast<float>(j) / static_cast<float>(part.nv)));
        } else {
            // Side 0 takes the upper half of v, as x grows with v.
            float v0 = half == 0 ? 0.5f : 0.0f;
            addGrid(part, 0.0f, 1.0f, part.nu, v0, v0 + 0.5f, part.nv / 2, orient);
            // Stops before u = 1, which would repeat the point at u = 0. The steps match the
            // grid's ring at v = 1/2.
            for (int i = 0; i < part.nu; ++i)
                outline.push_back(
                    part.at(static_cast<float>(i) / static_cast<float>(part.nu), 0.5f));
        }
        addCap(part, outline, half);
    }

    static vec4 surface(const Part& part) {
        return {static_cast<float>(part.material), part.bump, 0.0f, part.gloss};
    }

    // Outward normal from the surface's derivatives; the poles use a nearby ring.
    static vec3 normalAt(const Part& part, float u, float v, float orient) {
        constexpr float h = 1e-3f;
        // At a pole the derivative in u vanishes and the cross product with it. Staying 2h away
        // keeps both v samples inside [0, 1] and off the pole.
        float vc = std::clamp(v, 2.0f * h, 1.0f - 2.0f * h);
        vec3 su = part.at(u + h, vc) - part.at(u - h, vc);
        vec3 sv = part.at(u, vc + h) - part.at(u, vc - h);
        vec3 n = glm::cross(su, sv);
        float len = glm::length(n);
        // A degenerate spot gets an arbitrary up vector rather than a division by almost zero.
        if (len < 1e-12f) return vec3(0, 1, 0);
        return n * (orient / len);
    }

    // +1 when the (u, v) winding faces outwards, -1 when it faces inwards (signed volume).
    static float orientation(const Part& part) {
        // The sampling is independent of the part's own nu and nv. Each quad adds two triple
        // products, six times the signed volume of tetrahedra reaching to the origin; only the
        // sign of the sum matters, so it isn't scaled.
        constexpr int n = 16;
        float volume = 0.0f;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                float u0 = static_cast<float>(i) / n, u1 = static_cast<float>(i + 1) / n;
                float v0 = static_cast<float>(j) / n, v1 = static_cast<float>(j + 1) / n;
                vec3 a = part.at(u0, v0), b = part.at(u1, v0), c = part.at(u1, v1),
                     d = part.at(u0, v1);
                volume += glm::dot(a, glm::cross(b, c)) + glm::dot(a, glm::cross(c, d));
            }
        return volume >= 0.0f ? 1.0f : -1.0f;
    }

    // A sum over 56 sample points, not a mean, as the caller only looks at the sign. The poles are
    // left out.
    static float centroidX(const Part& part) {
        float x = 0.0f;
        for (int j = 1; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
                x += part.at(static_cast<float>(i) / 8.0f, j / 8.0f).x;
        return x;
    }
};

// ---- shape helpers -----------------------------------------------------------------------

// A point of the unit sphere for lathe parameters: around +y (u) from the bottom pole (v).
struct Lathe {
    float sinV, cosV, cosU, sinU; // cosV runs -1 at the bottom to +1 at the top
    // The clamp matters beyond tidiness: a slightly negative sine raised to a fractional power, as
    // in the pineapple's profile, would be NaN.
    Lathe(float u, float v)
        : sinV(std::max(std::sin(v * pi), 0.0f)), cosV(-std::cos(v * pi)), cosU(std::cos(u * tau)),
          sinU(std::sin(u * tau)) {}
};

// A tube around a spine c(v), v in [0, 1]; radius(u, v) gives the cross-section's two radii
// (along the frame's normal and binormal). `ref` must never be parallel to the spine.
Part tube(const std::function<vec3(float)>& spine, const std::function<vec2(float, float)>& radius,
          vec3 ref) {
    Part part;
    // Captures by value, since the part outlives this call and its arguments.
    part.at = [=](float u, float v) {
        constexpr float h = 1e-3f;
        // The tangent is a central difference, so v is held h away from the ends for it, while the
        // point itself uses the true v.
        float vc = std::clamp(v, h, 1.0f - h);
        vec3 t = glm::normalize(spine(vc + h) - spine(vc - h));
        // The frame comes from the fixed `ref` at each v rather than being carried along the
        // spine. A spine parallel to `ref` would give a zero vector to normalise.
        vec3 n = glm::normalize(glm::cross(ref, t));
        vec3 b = glm::cross(t, n);
        // The radius must reach 0 at both ends, or the tube stays open there; `closure` provides
        // that.
        vec2 r = radius(u, v);
        float a = u * tau;
        return spine(v) + n * (r.x * std::cos(a)) + b * (r.y * std::sin(a));
    };
    return part;
}

// Round-ended profile: 0 at both ends, 1 in the middle; `flat` near 0 gives blunt ends.
float closure(float v, float flat = 0.5f) {
    // At v = 0.1 the sine is about 0.31; the default exponent gives about 0.56, and 0.15 gives
    // about 0.84, a much blunter end.
    return std::pow(std::max(std::sin(v * pi), 0.0f), flat);
}

vec3 mix(vec3 a, vec3 b, float t) {
    return a + (b - a) * t;
}

// A short tube from `from` to `to`. Its frame uses the z axis as reference, so the two points must
// not lie along z from each other.
Part stemPart(vec3 from, vec3 to, float radius, vec3 colour) {
    // The first term only shifts points along the stem, putting the middle at 5/8 of the way. The
    // sideways bow comes from the x term, which peaks at 0.03 / 4 = 0.0075.
    vec3 bend = (to - from) * 0.5f + vec3(0.03f, 0.0f, 0.0f);
    Part p = tube([=](float v) { return from + (to - from) * v + bend * (v * (1 - v)); },
                  [=](float, float v) {
                      float r = radius * closure(v, 0.15f) * (1.0f + 0.25f * v);
                      return vec2(r, r);
                  },
                  vec3(0, 0, 1));
    p.color = [=](float, float v, vec3) { return colour * (0.8f + 0.3f * v); };
    p.material = MeshMaterial::Stem;
    p.gloss = 0.2f;
    p.nu = 5;
    p.nv = 3;
    return p;
}

// A thin curled blade from `base` along `dir`, its flat side facing `up`.
Part leafPart(vec3 base, vec3 dir, vec3 up, float length, float width, vec3 colour,
              MeshMaterial material = MeshMaterial::Leaf) {
    // `dir` must be non-zero and not parallel to `up`, or the side vector can't be normalised. The
    // vector n is the part of `up` square to the blade.
    vec3 t = glm::normalize(dir);
    vec3 side = glm::normalize(glm::cross(t, up));
    vec3 n = glm::cross(side, t);
    Part p;
    p.at = [=](float u, float v) {
        float a = u * tau;
        float along = v * length;
        // Widest near the base third, pointed at the tip, curling towards `n`.
        float w = width * closure(v, 0.6f) * (1.0f - 0.45f * v);
        float thick = 0.012f * closure(v, 0.5f);
        // Grows with the square of v, so the base stays straight and the tip rises by 0.35 of the
        // length. The cos² term in the result lowers both edges below the middle, arching the
        // blade.
        float curl = 0.35f * length * v * v;
        return base + t * along + n * (curl + thick * std::sin(a)) + side * (w * std::cos(a)) +
               n * (-0.5f * w * std::cos(a) * std::cos(a));
    };
    p.color = [=](float u, float, vec3) {
        // A paler midrib where the blade's edge parameter is at its middle.
        float mid = std::abs(std::cos(u * tau));
        return mix(colour * 1.35f, colour, smoothstep(0.0f, 0.25f, mid));
    };
    p.material = material;
    p.gloss = 0.45f;
    // Four steps around put vertices at the two edges and at the middle of the top and bottom
    // faces. Only the middle ones get the midrib colour, which then fades out towards the edges.
    p.nu = 4;
    p.nv = 5;
    return p;
}

// ---- fruit -------------------------------------------------------------------------------

std::vector<Part> apple() {
    Part body;
    body.at = [](float u, float v) {
        Lathe l(u, v);
        // 7% wider at the top than the equator and 7% narrower at the bottom, with five shallow
        // lobes that fade out at the equator.
        float r = 0.5f * (1.0f + 0.07f * l.cosV) *
                  (1.0f + 0.03f * std::cos(5 * u * tau) * std::max(-l.cosV, 0.0f));
        float y = l.cosV * 0.46f;
        float s2 = l.sinV * l.sinV;
        // Sinks the top pole from 0.46 to 0.32, and the next line lifts the bottom one from -0.46
        // to -0.40. The smoothstep factors keep each dimple in its own half.
        y -= 0.14f * std::exp(-s2 / 0.05f) * smoothstep(0.0f, 0.4f, l.cosV);
        y += 0.06f * std::exp(-s2 / 0.03f) * smoothstep(0.0f, 0.4f, -l.cosV);
        return vec3(l.sinV * l.cosU * r, y, l.sinV * l.sinU * r);
    };
    body.color = [](float, float v, vec3 p) {
        Lathe l(0.0f, v);
        vec3 red(0.80f, 0.05f, 0.07f), deep(0.55f, 0.02f, 0.06f), blush(0.95f, 0.62f, 0.18f);
        float n = noise(p * 3.2f + vec3(7.0f));
        vec3 c = mix(deep, red, smoothstep(0.25f, 0.7f, noise(p * 5.0f)));
        c = mix(c, blush, 0.55f * smoothstep(0.58f, 0.85f, n));
        // Close to 1 at both poles; the smoothstep factors below choose yellow-green for the top
        // and brown for the bottom.
        float pole = std::exp(-l.sinV * l.sinV / 0.06f);
        c = mix(c, vec3(0.72f, 0.62f, 0.2f), 0.7f * pole * smoothstep(0.0f, 0.3f, l.cosV));
        c = mix(c, vec3(0.35f, 0.18f, 0.08f), 0.6f * pole * smoothstep(0.0f, 0.3f, -l.cosV));
        return c;
    };
    body.gloss = 0.85f;
    body.bump = 0.15f;
    body.cut = Cut::AroundY;
    body.flesh = vec3(0.98f, 0.93f, 0.74f);
    // The stem starts at y = 0.3, just under the dimple's floor at 0.32, so no gap shows.
    return {body, stemPart({0.01f, 0.3f, 0}, {0.05f, 0.58f, 0}, 0.024f, {0.38f, 0.24f, 0.1f}),
            leafPart({0.03f, 0.5f, -0.01f}, {-0.9f, 0.35f, -0.35f}, {0, 1, 0}, 0.3f, 0.1f,
                     {0.25f, 0.58f, 0.12f})};
}

std::vector<Part> orange() {
    Part body;
    body.at = [](float u, float v) {
        Lathe l(u, v);
        return vec3(l.sinV * l.cosU * 0.5f, l.cosV * 0.47f, l.sinV * l.sinU * 0.5f);
    };
    body.color = [](float, float v, vec3 p) {
        Lathe l(0.0f, v);
        vec3 c = mix(vec3(1.0f, 0.46f, 0.02f), vec3(1.0f, 0.58f, 0.05f), noise(p * 4.0f));
        // Very narrow: it drops to 1/e where sinV is about 0.063, some 0.03 units from the axis.
        float navel = std::exp(-l.sinV * l.sinV / 0.004f) * smoothstep(0.0f, 0.3f, l.cosV);
        return mix(c, vec3(0.4f, 0.42f, 0.1f), navel);
    };
    body.gloss = 0.6f;
    body.bump = 1.0f;
    body.cut = Cut::AroundY;
    body.flesh = vec3(1.0f, 0.6f, 0.1f);
    return {body};
}

// Bodies laid along x (v from -x to +x) whose cut shows a round slice.
Part alongX(float halfLength, float radius, float tip) {
    Part body;
    body.at = [=](float u, float v) {
        float s = std::max(std::sin(v * pi), 0.0f), c = -std::cos(v * pi);
        // `tip` draws out a point at each end, to a reach of halfLength + tip. The exponential is
        // practically zero in the middle, so the jump in sign at c = 0 leaves no step.
        float x = c * halfLength + (c > 0 ? 1.0f : -1.0f) * tip * std::exp(-s * s / 0.012f);
        return vec3(x, s * std::cos(u * tau) * radius, s * std::sin(u * tau) * radius);
    };
    body.cut = Cut::AlongV;
    return body;
}

std::vector<Part> watermelon() {
    Part body = alongX(0.63f, 0.43f, 0.0f); // an oval melon, half as long again as it is wide
    body.color = [](float, float, vec3 p) {
        return mix(vec3(0.22f, 0.46f, 0.13f), vec3(0.3f, 0.55f, 0.18f), noise(p * 3.0f));
    };
    body.gloss = 0.7f;
    body.bump = 0.1f;
    // For a body split along v this is also the number of corners on the cut face's rim.
    body.nu = 22;
    body.flesh = vec3(0.95f, 0.2f, 0.25f);
    return {body};
}

std::vector<Part> lemon() {
    Part body = alongX(0.5f, 0.39f, 0.07f);
    body.color = [](float, float v, vec3 p) {
        vec3 c = mix(vec3(1.0f, 0.84f, 0.08f), vec3(1.0f, 0.9f, 0.2f), noise(p * 4.0f));
        // The high power confines the tint to the ends: about 0.55 at v = 0.1 but under 0.02 at v
        // = 0.25.
        float tip = std::pow(std::abs(std::cos(v * pi)), 12.0f);
        return mix(c, vec3(0.75f, 0.8f, 0.15f), 0.6f * tip);
    };
    body.gloss = 0.65f;
    body.bump = 0.6f;
    body.flesh = vec3(1.0f, 0.93f, 0.45f);
    return {body};
}

// A groove along the front meridian (u = 3/4, facing the camera at rest), `depth` deep.
float crease(float u, float cosV, float depth) {
    // The remainder gives the signed distance to the nearest copy of the meridian, so u = -1/4 and
    // u = 3/4 agree. That matters because the groove lies on the cut plane, where the two halves
    // use those different values.
    float d = std::remainder(u - 0.75f, 1.0f) * tau;
    return 1.0f - depth * std::exp(-d * d / 0.03f) * (0.55f + 0.45f * cosV);
}

std::vector<Part> peach() {
    Part body;
    body.at = [](float u, float v) {
        Lathe l(u, v);
        float r = 0.5f * crease(u, l.cosV, 0.07f);
        float y = l.cosV * 0.48f -
                  0.06f * std::exp(-l.sinV * l.sinV / 0.03f) * smoothstep(0.0f, 0.4f, l.cosV);
        return vec3(l.sinV * l.cosU * r, y, l.sinV * l.sinU * r);
    };
    body.color = [](float, float, vec3 p) {
        vec3 gold(1.0f, 0.66f, 0.24f), red(0.9f, 0.2f, 0.14f);
        // Grows towards the upper -x side. The noise then shifts it by up to 0.4 either way, which
        // makes the blush's border ragged.
        float side = smoothstep(-0.3f, 0.45f, -p.x * 0.8f + p.y * 0.6f);
        float blush = std::clamp(side + (noise(p * 4.5f) - 0.5f) * 0.8f, 0.0f, 1.0f);
        return mix(gold, red, blush);
    };
    body.gloss = 0.2f;
    body.bump = 0.2f;
    body.cut = Cut::AroundY;
    body.flesh = vec3(1.0f, 0.72f, 0.3f);
    return {body, stemPart({0, 0.42f, 0}, {0.02f, 0.5f, 0}, 0.02f, {0.35f, 0.25f, 0.12f})};
}

std::vector<Part> pear() {
    // A round bottom and a smaller round top joined by a smooth waist.
    constexpr float r1 = 0.43f, y1 = -0.12f, r2 = 0.25f, y2 = 0.26f;
    constexpr float bottom = y1 - r1, top = y2 + r2;
    Part body;
    body.at = [=](float u, float v) {
        // The cosine packs rows closer together near the ends, where the outline turns fastest.
        float y = bottom + (top - bottom) * 0.5f * (1.0f - std::cos(v * pi));
        float a = std::sqrt(std::max(r1 * r1 - (y - y1) * (y - y1), 0.0f));
        float b = std::sqrt(std::max(r2 * r2 - (y - y2) * (y - y2), 0.0f));
        constexpr float k = 0.1f;
        // A smooth maximum of the two circles' widths. Where they differ by more than k the larger
        // one wins unchanged; where they are equal the result is k / 4 = 0.025 larger, which fills
        // the waist.
        float h = std::clamp(0.5f + 0.5f * (a - b) / k, 0.0f, 1.0f);
        float r = b + (a - b) * h + k * h * (1.0f - h);
        // At the poles both widths are 0, so the blend alone would leave a radius of 0.025 and an
        // open hole. This factor closes it and is already about 0.98 at v = 0.1.
        r *= closure(v, 0.02f);
        return vec3(r * std::cos(u * tau), y, r * std::sin(u * tau));
    };
    body.color = [](float, float, vec3 p) {
        vec3 c = mix(vec3(0.7f, 0.78f, 0.18f), vec3(0.85f, 0.82f, 0.25f), noise(p * 3.0f));
        float blush =
            smoothstep(0.55f, 0.85f, noise(p * 2.2f + vec3(3.0f))) * smoothstep(-0.2f, 0.3f, -p.x);
        return mix(c, vec3(0.85f, 0.35f, 0.12f), 0.6f * blush);
    };
    body.gloss = 0.55f;
    body.bump = 0.1f;
    body.cut = Cut::AroundY;
    body.flesh = vec3(0.97f, 0.95f, 0.8f);
    return {body, stemPart({0, 0.47f, 0}, {0.06f, 0.66f, 0}, 0.022f, {0.4f, 0.26f, 0.1f})};
}

std::vector<Part> coconut() {
    Part body;
    body.at = [](float u, float v) {
        Lathe l(u, v);
        float r = 0.49f * (1.0f - 0.05f * l.cosV);
        return vec3(l.sinV * l.cosU * r, l.cosV * 0.5f, l.sinV * l.sinU * r);
    };
    body.color = [](float u, float v, vec3 p) {
        Lathe l(u, v);
        vec3 c = mix(vec3(0.34f, 0.2f, 0.1f), vec3(0.5f, 0.32f, 0.17f), noise(p * 6.0f));
        // Three dark eyes around the top.
        for (int k = 0; k < 3; ++k) {
            vec3 eye(0.1f * std::cos(k * tau / 3), 0.48f, 0.1f * std::sin(k * tau / 3));
            float d = glm::length(p - eye);
            // The edges are swapped on purpose: fully dark within 0.03 of the eye, half at 0.045,
            // nothing beyond 0.06.
            c = mix(c, vec3(0.12f, 0.07f, 0.04f), smoothstep(0.06f, 0.03f, d));
        }
        (void)l;
        return c;
    };
    body.gloss = 0.1f;
    body.bump = 1.0f;
    body.cut = Cut::AroundY;
    body.flesh = vec3(0.97f, 0.96f, 0.92f);
    return {body};
}

std::vector<Part> kiwi() {
    Part body = alongX(0.52f, 0.42f, 0.0f);
    body.color = [](float, float v, vec3 p) {
        vec3 c = mix(vec3(0.45f, 0.32f, 0.17f), vec3(0.58f, 0.43f, 0.24f), noise(p * 5.0f));
        float end = std::pow(std::abs(std::cos(v * pi)), 16.0f);
        return mix(c, vec3(0.28f, 0.18f, 0.09f), end);
    };
    body.gloss = 0.08f;
    body.bump = 0.5f;
    body.flesh = vec3(0.5f, 0.78f, 0.15f);
    return {body};
}

std::vector<Part> plum() {
    Part body;
    body.at = [](float u, float v) {
        Lathe l(u, v);
        // The same front groove as the peach's, at half its depth.
        float r = 0.47f * crease(u, l.cosV, 0.035f);
        return vec3(l.sinV * l.cosU * r, l.cosV * 0.5f, l.sinV * l.sinU * r);
    };
    body.color = [](float, float, vec3 p) {
        return mix(vec3(0.3f, 0.05f, 0.28f), vec3(0.48f, 0.1f, 0.38f), noise(p * 3.5f));
    };
    body.gloss = 0.8f;
    body.bump = 0.1f;
    body.cut = Cut::AroundY;
    body.flesh = vec3(0.85f, 0.25f, 0.35f);
    return {body, stemPart({0, 0.47f, 0}, {0.03f, 0.58f, 0}, 0.016f, {0.35f, 0.3f, 0.12f})};
}

std::vector<Part> pineapple() {
    Part body;
    body.at = [](float u, float v) {
        Lathe l(u, v);
        // The power below 1 fills out the ends to a barrel shape: a sine of 0.31 becomes about
        // 0.49.
        float r = 0.37f * std::pow(l.sinV, 0.6f);
        // Moved down by 0.12, so the body spans -0.52 to 0.28 and leaves room for the crown.
        return vec3(l.cosU * r, -0.12f + l.cosV * 0.4f, l.sinU * r);
    };
    body.color = [](float, float, vec3 p) {
        vec3 c = mix(vec3(0.8f, 0.5f, 0.12f), vec3(0.9f, 0.66f, 0.2f), noise(p * 4.0f));
        return mix(c, vec3(0.55f, 0.55f, 0.15f), smoothstep(0.0f, -0.45f, p.y) * 0.5f);
    };
    body.gloss = 0.35f;
    body.bump = 1.0f;
    body.nu = 20;
    body.cut = Cut::AroundY;
    body.flesh = vec3(1.0f, 0.86f, 0.3f);
    std::vector<Part> parts{body};
    vec3 green(0.16f, 0.48f, 0.14f);
    for (int k = 0; k < 11; ++k) {
        float a = k * tau / 11 + 0.3f;
        // Odd leaves are longer and steeper, even ones shorter and more splayed.
        float tilt = k % 2 ? 0.5f : 0.9f;
        vec3 dir(std::cos(a) * tilt, 1.0f, std::sin(a) * tilt);
        vec3 base(std::cos(a) * 0.04f, 0.24f, std::sin(a) * 0.04f);
        // `up` points at the fruit's axis, so the flat sides face inwards and the tips curl that
        // way. Each leaf is unsplit, and a cut sends it whole to one half.
        parts.push_back(leafPart(base, dir, vec3(-std::cos(a), 0, -std::sin(a)),
                                 k % 2 ? 0.42f : 0.32f, 0.055f, green, MeshMaterial::Crown));
    }
    return parts;
}

std::vector<Part> banana() {
    // A smile-shaped arc in the x-y plane; its middle is vertical to x so the cut is round.
    constexpr float arc = 0.95f, bend = 0.85f;
    auto spine = [=](float v) {
        // Runs from -0.85 to 0.85 radians. The ends reach x of about ±0.51 and rise about 0.2
        // above the middle.
        float a = (v - 0.5f) * 2.0f * bend;
        return vec3(std::sin(a) * arc * 0.72f, (1.0f - std::cos(a)) * arc * 0.62f - 0.16f, 0.0f);
    };
    Part body = tube(
        spine,
        [](float u, float v) {
            float ridge = 1.0f + 0.07f * std::cos(5.0f * u * tau);
            float r = 0.16f * closure(v, 0.55f) * ridge;
            return vec2(r, r * 0.92f);
        },
        vec3(0, 0, 1));
    body.color = [](float, float v, vec3 p) {
        vec3 c = mix(vec3(1.0f, 0.82f, 0.12f), vec3(1.0f, 0.9f, 0.25f), noise(p * 5.0f));
        float end = std::pow(std::abs(2.0f * v - 1.0f), 10.0f);
        // Green grows only towards v = 1, where the stalk sits; the dark `end` tint covers both
        // ends.
        c = mix(c, vec3(0.6f, 0.72f, 0.15f), smoothstep(0.6f, 0.95f, v) * 0.4f);
        return mix(c, vec3(0.3f, 0.2f, 0.08f), end);
    };
    body.gloss = 0.6f;
    body.bump = 0.2f;
    // Ten columns fall alternately on the crests and valleys of the five ridges. Five would hit
    // crests only and lose the ridges.
    body.nu = 10;
    body.nv = 18;
    body.cut = Cut::AlongV;
    body.flesh = vec3(0.98f, 0.94f, 0.72f);
    vec3 tipTop = spine(1.0f);
    // Starts a little back from the spine's end so that it is rooted in the body. Its x is
    // positive, so side 0 keeps it.
    Part stalk = stemPart(tipTop - vec3(0.03f, 0.03f, 0), tipTop + vec3(0.06f, 0.08f, 0), 0.035f,
                          vec3(0.45f, 0.4f, 0.15f));
    return {body, stalk};
}

// Also reports the fuse's tip through `sparkAt`. The parts overlap: the cap starts inside the ball
// and the cord inside the cap, which hides their closed ends.
std::vector<Part> bomb(vec3& sparkAt) {
    Part body;
    body.at = [](float u, float v) {
        Lathe l(u, v);
        return vec3(l.sinV * l.cosU * 0.46f, l.cosV * 0.46f, l.sinV * l.sinU * 0.46f);
    };
    body.color = [](float, float, vec3) { return vec3(0.09f, 0.09f, 0.12f); };
    body.material = MeshMaterial::Shell;
    body.gloss = 1.0f;
    Part cap = tube([](float v) { return vec3(0, 0.38f + 0.14f * v, 0); },
                    [](float, float v) {
                        float r = 0.12f * closure(v, 0.12f);
                        return vec2(r, r);
                    },
                    vec3(1, 0, 0));
    cap.color = [](float, float, vec3) { return vec3(0.62f, 0.6f, 0.58f); };
    cap.material = MeshMaterial::Metal;
    cap.gloss = 0.9f;
    cap.nu = 12;
    cap.nv = 3;
    // A length of cord out of the cap, bending over to one side; its lit end is burnt black
    // with a glowing ember ring just below the spark.
    auto fuseSpine = [](float v) {
        return vec3(0.2f * v * v + 0.03f * std::sin(v * pi), 0.48f + 0.27f * v - 0.06f * v * v,
                    0.03f * v);
    };
    Part fuse = tube(
        fuseSpine,
        [](float, float v) {
            float r = 0.032f * closure(v, 0.08f);
            return vec2(r, r);
        },
        vec3(0, 0, 1));
    fuse.color = [](float, float v, vec3) {
        vec3 cord = mix(vec3(0.82f, 0.7f, 0.46f), vec3(0.62f, 0.5f, 0.32f),
                        0.5f + 0.5f * std::sin(v * 40.0f));
        // With ten rows, the one at v = 0.8 is still plain cord, the one at 0.9 is burnt and the
        // last is ember. Changing nv shifts where these colours land.
        vec3 c = mix(cord, vec3(0.12f, 0.09f, 0.07f), smoothstep(0.8f, 0.9f, v));
        return mix(c, vec3(1.0f, 0.55f, 0.12f), smoothstep(0.9f, 0.97f, v));
    };
    fuse.material = MeshMaterial::Fuse;
    fuse.gloss = 0.1f;
    fuse.nu = 6;
    fuse.nv = 10;
    // Taken from the spine itself, about (0.2, 0.69, 0.03), so the spark follows any change to the
    // cord's shape.
    sparkAt = fuseSpine(1.0f);
    return {body, cap, fuse};
}

// Writes `sparkAt` for bombs only. Both bomb shapes share the same geometry here.
std::vector<Part> partsFor(const MeshKey& key, vec3& sparkAt) {
    if (key.shape == MeshShape::Bomb || key.shape == MeshShape::BombMinus) return bomb(sparkAt);
    switch (key.fruit) {
    case FruitKind::Apple:
        return apple();
    case FruitKind::Orange:
        return orange();
    case FruitKind::Watermelon:
        return watermelon();
    case FruitKind::Lemon:
        return lemon();
    case FruitKind::Peach:
        return peach();
    case FruitKind::Pear:
        return pear();
    case FruitKind::Coconut:
        return coconut();
    case FruitKind::Kiwi:
        return kiwi();
    case FruitKind::Plum:
        return plum();
    case FruitKind::Pineapple:
        return pineapple();
    case FruitKind::Banana:
    // Count isn't a fruit, but handling it with the banana gives every path a return value.
    case FruitKind::Count:
        break;
    }
    return banana();
}

} // namespace

MeshKey canonicalMeshKey(MeshKey key) {
    // Must come first, so that a value outside the range never reaches the choice of parts.
    if (key.fruit >= FruitKind::Count) key.fruit = FruitKind::Apple;
    switch (key.shape) {
    case MeshShape::Fruit:
        key.side = 0;
        break;
    case MeshShape::FruitHalf:
        key.side = key.side ? 1 : 0;
        break;
    case MeshShape::Bomb:
    case MeshShape::BombMinus:
        key.fruit = FruitKind::Apple;
        key.side = 0;
        break;
    }
    return key;
}

// Three keys per fruit, the whole and its two halves, then the two bombs. Each is already in
// canonical form, so it can be compared directly with a canonicalised request.
std::vector<MeshKey> allMeshKeys() {
    std::vector<MeshKey> keys;
    for (int f = 0; f < static_cast<int>(FruitKind::Count); ++f) {
        auto fruit = static_cast<FruitKind>(f);
        keys.push_back({MeshShape::Fruit, fruit, 0});
        keys.push_back({MeshShape::FruitHalf, fruit, 0});
        keys.push_back({MeshShape::FruitHalf, fruit, 1});
    }
    keys.push_back({MeshShape::Bomb, FruitKind::Apple, 0});
    keys.push_back({MeshShape::BombMinus, FruitKind::Apple, 0});
    return keys;
}

MeshData buildMesh(const MeshKey& rawKey) {
    MeshKey key = canonicalMeshKey(rawKey);
    Builder builder;
    std::vector<Part> parts = partsFor(key, builder.mesh.sparkAt);
    // -1 asks the builder for whole parts.
    int half = key.shape == MeshShape::FruitHalf ? key.side : -1;
    for (const Part& part : parts)
        builder.addPart(part, half);
    // Has to be read before the cut-face indices are appended. For a whole fruit or a bomb nothing
    // follows, so it equals the index count.
    builder.mesh.fleshStart = builder.mesh.indices.size();
    builder.mesh.indices.insert(builder.mesh.indices.end(), builder.flesh.begin(),
                                builder.flesh.end());
    // Measured from the origin, not from the mesh's own centre, and includes stems, leaves and
    // fuse.
    float radius = 0.0f;
    for (const MeshVertex& v : builder.mesh.vertices)
        radius = std::max(radius, glm::length(v.position));
    builder.mesh.radius = radius;
    // The explicit move is needed because a member of a local object isn't moved automatically on
    // return.
    return std::move(builder.mesh);
}

} // namespace mv
