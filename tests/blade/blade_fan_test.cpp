// The fan on the frame of a press: all ten trail points lie on the press point, so its 80 rays
// go through one screen point. Every one is counted, and each that would hit something hits
// it: after a cut the rest pass through the fruit to what lies behind, a bomb is hit by all.

#include "state/names.h"
#include "support/ClassicGame.h"

#include <gtest/gtest.h>

namespace {

struct FanCase {
    const char* name;
    std::vector<std::pair<const char*, float>> objects; // template, depth from the camera
    int64_t hits;
    int64_t cuts;
};

void PrintTo(const FanCase& c, std::ostream* os) {
    *os << c.name;
}

class PressFan : public ::testing::TestWithParam<FanCase> {};

TEST_P(PressFan, EveryRayOfTheFanIsCountedAndHitsWhatItWouldHit) {
    ClassicGame g;
    g.begin();
    const glm::vec2 px{640, 360};
    for (const auto& [path, depth] : GetParam().objects) {
        glm::vec3 at = g.world().mainCamera()->screenToWorld({px.x, px.y, depth});
        mv::Ref<mv::GameObject> o = g.world().create(path, at);
        o->getComponent<mv::RigidBody>()->setKinematic(true);
    }
    g.s.frame(); // in the physics world before the blade comes
    const int64_t rays = g.world().counter("rays_cast"), hits = g.world().counter("ray_hits"),
                  cuts = g.world().counter("cuts");
    g.bladeAt(px);
    EXPECT_EQ(g.world().counter("rays_cast") - rays, 80);
    EXPECT_EQ(g.world().counter("ray_hits") - hits, GetParam().hits);
    EXPECT_EQ(g.world().counter("cuts") - cuts, GetParam().cuts);
}

INSTANTIATE_TEST_SUITE_P(
    Classic, PressFan,
    ::testing::Values(
        FanCase{"Nothing", {}, 0, 0}, FanCase{"AnApple", {{"Fruits/Apple", 30.0f}}, 1, 1},
        FanCase{"TwoApplesInLine", {{"Fruits/Apple", 30.0f}, {"Fruits/Apple", 34.0f}}, 2, 2},
        FanCase{"ABomb", {{paths::kClassicBomb, 30.0f}}, 80, 0},
        FanCase{
            "AnAppleBeforeABomb", {{"Fruits/Apple", 30.0f}, {paths::kClassicBomb, 34.0f}}, 80, 1}),
    [](const ::testing::TestParamInfo<FanCase>& i) { return std::string(i.param.name); });

} // namespace
