// The procedural meshes: every key gives a finite, closed, outward-facing mesh of about unit
// size, and a cut half ends in a flat face on its side of x = 0.

#include "art/meshes.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <tuple>

namespace {

using mv::FruitKind;
using mv::MeshData;
using mv::MeshKey;
using mv::MeshShape;

// The side is a small integer type, which std::to_string widens to int, so it prints as a digit
// and not as a raw character.
std::string name(const MeshKey& k) {
    return std::to_string(static_cast<int>(k.shape)) + "/" +
           std::to_string(static_cast<int>(k.fruit)) + "/" + std::to_string(k.side);
}

// Sums the signed tetrahedra from the origin to each triangle, a·(b×c)/6. On a closed mesh the
// parts outside the surface cancel, so the total is the enclosed volume wherever the origin lies:
// positive when triangles wind counter-clockwise seen from outside, negative when the mesh is
// inside out.
float signedVolume(const MeshData& m) {
    double v = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                  c = m.vertices[m.indices[i + 2]].position;
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return static_cast<float>(v);
}

// Directed edges between welded positions: a closed, consistently wound surface uses every
// edge once in each direction.
int unmatchedEdges(const MeshData& m) {
    std::map<std::tuple<long, long, long>, int> weld;
    std::vector<int> id(m.vertices.size());
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        // Vertices that share a place but differ in normal must count as one point, so positions
        // are rounded to 1e-4: x = 0.50001 and x = 0.50002 both give 5000.
        glm::vec3 p = m.vertices[i].position * 1e4f;
        auto key = std::make_tuple(std::lround(p.x), std::lround(p.y), std::lround(p.z));
        // emplace keeps the id already stored for a known position; a new one gets the map's size
        // before insertion, so ids run 0, 1, 2 without gaps.
        id[i] = weld.emplace(key, static_cast<int>(weld.size())).first->second;
    }
    std::map<std::pair<int, int>, int> edges;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            int a = id[m.indices[i + k]], b = id[m.indices[i + (k + 1) % 3]];
            // An edge whose ends weld to one point has no direction to match, so it is left out;
            // the triangle's other edges still count.
            if (a != b) ++edges[{a, b}];
        }
    int unmatched = 0;
    for (auto& [e, n] : edges) {
        auto back = edges.find({e.second, e.first});
        // A border edge has no reverse, and a triangle wound against its neighbour repeats the
        // neighbour's direction, giving n = 2. A lone triangle scores 3.
        if (n != 1 || back == edges.end() || back->second != 1) ++unmatched;
    }
    return unmatched;
}

TEST(GlMeshes, EveryMeshIsFiniteClosedAndFacesOutwards) {
    for (const MeshKey& key : mv::allMeshKeys()) {
        SCOPED_TRACE(name(key));
        MeshData m = mv::buildMesh(key);
        ASSERT_FALSE(m.vertices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        ASSERT_EQ(m.fleshStart % 3, 0u);
        ASSERT_LE(m.fleshStart, m.indices.size());
        // Must come before the helpers below, which index the vertices unchecked; a failed ASSERT
        // leaves the test.
        for (uint32_t i : m.indices)
            ASSERT_LT(i, m.vertices.size());
        for (const mv::MeshVertex& v : m.vertices) {
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) &&
                        std::isfinite(v.position.z));
            ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
        }
        EXPECT_EQ(unmatchedEdges(m), 0);
        // Matched edges alone would also pass a mesh turned wholly inside out; the sign of the
        // volume rules that out.
        EXPECT_GT(signedVolume(m), 0.02f);
        EXPECT_GT(m.radius, 0.4f);
        EXPECT_LT(m.radius, 0.8f);

        // Vertex normals agree with the winding of the triangles they belong to.
        int against = 0;
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            const auto &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]],
                       &c = m.vertices[m.indices[i + 2]];
            glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
            if (glm::dot(face, a.normal + b.normal + c.normal) < 0) ++against;
        }
        // Integer division: 3000 indices are 1000 triangles, so the limit is 20 and at most 19 may
        // disagree. Below 50 triangles the limit is 0 and even a mesh with none against fails.
        EXPECT_LT(against, static_cast<int>(m.indices.size() / 3 / 50));
    }
}

TEST(GlMeshes, HalvesEndInAFlatFaceOnTheirOwnSide) {
    for (int f = 0; f < static_cast<int>(FruitKind::Count); ++f)
        for (uint8_t side : {0, 1}) {
            MeshKey key{MeshShape::FruitHalf, static_cast<FruitKind>(f), side};
            SCOPED_TRACE(name(key));
            MeshData m = mv::buildMesh(key);
            // Without this an empty flesh range would skip the loop below and pass unchecked.
            ASSERT_LT(m.fleshStart, m.indices.size()) << "no cut face";
            // The cut face looks away from the half's body, so side 0, which lies at x > 0, faces
            // towards negative x.
            float facing = side == 0 ? -1.0f : 1.0f;
            for (size_t i = m.fleshStart; i < m.indices.size(); ++i) {
                const mv::MeshVertex& v = m.vertices[m.indices[i]];
                ASSERT_EQ(v.position.x, 0.0f);
                ASSERT_EQ(v.normal, glm::vec3(facing, 0, 0));
                ASSERT_EQ(v.surface.x, static_cast<float>(mv::MeshMaterial::Flesh));
                ASSERT_GE(v.cut.z, 0.0f);
                ASSERT_LE(v.cut.z, 1.0f);
            }
            // The half's bulk lies on its side: x > 0 for side 0.
            double mx = 0;
            for (const mv::MeshVertex& v : m.vertices)
                mx += v.position.x;
            // Cut-face vertices add nothing to the sum. For side 0 a sum of 12 times a facing of
            // -1 gives -12, which passes.
            EXPECT_LT(mx * facing, 0.0);
        }
}

TEST(GlMeshes, WholeFruitAndBombsHaveNoCutFace) {
    for (const MeshKey& key : mv::allMeshKeys()) {
        if (key.shape == MeshShape::FruitHalf) continue;
        SCOPED_TRACE(name(key));
        MeshData m = mv::buildMesh(key);
        // A flesh range that starts at the end of the indices is empty, which is how a mesh says
        // it has no cut face.
        EXPECT_EQ(m.fleshStart, m.indices.size());
    }
    MeshData bomb = mv::buildMesh({MeshShape::Bomb, FruitKind::Apple, 0});
    EXPECT_GT(bomb.sparkAt.y, 0.55f) << "the fuse tip sits above the shell";
}

// A bomb's key drops both fruit and side, a whole fruit's drops only the side, and a half keeps
// both, with side 7 brought to 1 and the out-of-range fruit Count to Apple.
TEST(GlMeshes, KeysThatDrawTheSameMeshAreOne) {
    struct Case {
        MeshKey in, out;
    } cases[] = {
        {{MeshShape::Bomb, FruitKind::Kiwi, 1}, {MeshShape::Bomb, FruitKind::Apple, 0}},
        {{MeshShape::BombMinus, FruitKind::Pear, 0}, {MeshShape::BombMinus, FruitKind::Apple, 0}},
        {{MeshShape::Fruit, FruitKind::Pear, 1}, {MeshShape::Fruit, FruitKind::Pear, 0}},
        {{MeshShape::FruitHalf, FruitKind::Plum, 7}, {MeshShape::FruitHalf, FruitKind::Plum, 1}},
        {{MeshShape::FruitHalf, FruitKind::Count, 0}, {MeshShape::FruitHalf, FruitKind::Apple, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mv::canonicalMeshKey(c.in), c.out) << name(c.in);
    // Listed keys must already be in canonical form, so the list never names a mesh by one of its
    // aliases.
    for (const MeshKey& key : mv::allMeshKeys())
        EXPECT_EQ(mv::canonicalMeshKey(key), key);
}

} // namespace
