// Classic cutting through a whole game: what a cut leaves behind and what its pieces score,
// the combo bonuses and labels, the double-score bonus from its cut to its end, and the
// achievements that the pieces unlock at the stored best's thresholds.

#include "art/sound_bank.h"
#include "blade/sliceManager.h"
#include "engine/audio.h"
#include "engine/game_services.h"
#include "engine/render.h"
#include "screens/cutmanager.h"
#include "state/globalValue.h"
#include "state/names.h"
#include "support/BladeLayer.h"
#include "support/ClassicGame.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// The two tests that look here for scores flush the game services first and then expect an empty
// list, so a report still waiting to go out would be seen.
constexpr const char* kBoard = "leaderboard_mervola_classic";

// Counts the "once" triggers that the score display's animator has received. The tests use it to
// tell plain scoring from a bonus: the count goes up for a point paid straight to the score and
// stays put for cuts that feed the bonus total.
int onceBounces(ClassicGame& g) {
    return g.c->scrDisplay->getComponent<mv::Animator>()->triggerCount("once");
}

// Walks the whole world and returns plain pointers in visiting order. Unlike mv::Ref they cannot
// be tested for a destroyed object, so use them while the pieces still exist, which is until about
// 2.5 s after the cut.
std::vector<mv::GameObject*> withTag(ClassicGame& g, const std::string& tag) {
    std::vector<mv::GameObject*> out;
    g.world().forEachObject([&](mv::GameObject& o) {
        if (o.tag == tag) out.push_back(&o);
    });
    return out;
}

// The halves show the cut on the frame it is made, whichever way the blade went: what is seen of
// them stands apart across the stroke, each cut face turned to the player and to the gap.
TEST(ClassicCut, TheHalvesLieOpenAlongTheStrokeFromTheFrameOfTheCut) {
    // Both pure axes, a diagonal, and one stroke each with a negative x and a negative y. The
    // lengths differ, but each is normalised before use, so only the direction counts.
    const glm::vec2 strokes[] = {{1, 0}, {0, 1}, {1, 1}, {-1, 0.4f}, {0.3f, -1}};
    for (glm::vec2 dir : strokes) {
        SCOPED_TRACE(testing::Message() << "stroke " << dir.x << "," << dir.y);
        ClassicGame g;
        g.begin();
        const glm::vec2 px = ClassicGame::spot(3);
        mv::Ref<mv::GameObject> apple = g.place("Fruits/Apple", px);
        // The scale is read before the blade arrives because the cut removes the fruit, and the
        // expected gap further down is measured in the fruit's own size.
        const float size = apple->transform().localScale().x;
        g.s.frame();
        const glm::vec2 d = glm::normalize(dir);
        // The first two positions stay 120 px or more short of the centre. The third is a 240 px
        // step straight through it, so the direction of that step is the stroke the halves must
        // open along.
        g.bladeAt(px - 240.0f * d);
        g.bladeAt(px - 120.0f * d);
        g.bladeAt(px + 120.0f * d);
        ASSERT_EQ(g.world().counter("cuts"), 1);

        // Where each half is seen: its mesh's placement in the world.
        glm::mat4 seen[2];
        // Index 0 holds the kPieceOne half and index 1 the kPieceTwo half. The signs in the checks
        // below depend on this order.
        for (int side = 0; side < 2; ++side) {
            std::vector<mv::GameObject*> half =
                withTag(g, side == 0 ? tags::kPieceOne : tags::kPieceTwo);
            ASSERT_EQ(half.size(), 1u);
            auto* mesh = half[0]->getComponent<mv::MeshRenderer>();
            ASSERT_NE(mesh, nullptr);
            // The mesh's own placement applies first, then the half's transform. Reading the
            // object's position alone would miss whatever offset or turn the placement adds to
            // what is drawn.
            seen[side] = half[0]->transform().localToWorld() * mesh->placement;
        }
        // Column 3 of each matrix is its translation, so the vector runs from the second half to
        // the first.
        const glm::vec3 gap = glm::vec3(seen[0][3]) - glm::vec3(seen[1][3]);
        // The stroke turned by 90 degrees: (1, 0) gives (0, 1). The gap must lie wholly along this
        // line, and the absolute values below leave open which half is on which side of it.
        const glm::vec2 across(-d.y, d.x);
        EXPECT_NEAR(std::abs(glm::dot(glm::vec2(gap), d)), 0.0f, 1e-3f) << "split along the stroke";
        EXPECT_NEAR(std::abs(glm::dot(glm::vec2(gap), across)), 2.0f * sliceManager::kGap * size,
                    1e-3f);
        // Zero is allowed because a level stroke such as (1, 0) parts the halves straight up and
        // down, which leaves no sideways difference to order them by.
        EXPECT_GE(gap.x, 0.0f) << "the right-hand half is the one that flies right";
        for (int side = 0; side < 2; ++side) {
            // The face's outward normal: -x of the right half's mesh, +x of the left half's.
            const glm::vec3 face = glm::normalize(glm::mat3(seen[side]) *
                                                  glm::vec3(side == 0 ? -1.0f : 1.0f, 0.0f, 0.0f));
            // The 3x3 part of the matrix drops the translation and normalising drops the scale, so
            // z is the sine of the tilt: below -0.2 means turned at least about 11.5 degrees
            // towards the player.
            EXPECT_LT(face.z, -0.2f) << "side " << side << " faces the player";
            // The gap vector points from side 1 to side 0, so side 0 looks into the gap along its
            // negative and side 1 along the vector itself.
            EXPECT_GT(glm::dot(face, side == 0 ? -gap : gap), 0.0f) << "side " << side;
        }
    }
}

// Follows one cut along a single timeline measured from the moment of the cut: the hold, the
// release, the stain's wait and slide, and the removal. The steps advance the same game, so
// inserting extra frames shifts the later checks.
TEST(ClassicCut, ACutLeavesPiecesThatHoldThenFlyApartAndAStainThatSlidesDown) {
    ClassicGame g;
    g.begin();
    glm::vec2 px = ClassicGame::spot(3);
    mv::Ref<mv::GameObject> apple = g.place("Fruits/Apple", px);
    // Taken while the apple exists; the positions of the pieces and the stain are compared with it
    // after the apple is gone.
    const glm::vec3 at = apple->transform().position();
    g.s.frame();
    g.bladeAt(px);
    const double cut = g.now();
    EXPECT_FALSE(apple) << "gone at the end of the frame of its cut";
    EXPECT_EQ(g.world().counter("cuts"), 1)
        << "the first of the fan's rays cuts it; the rest pass through";
    mv::Ref<mv::GameObject> pieces = g.world().find("AppleSlice(Clone)");
    mv::Ref<mv::GameObject> stain = g.world().find("AppleShade(Clone)");
    ASSERT_TRUE(pieces);
    ASSERT_TRUE(stain);
    ASSERT_TRUE(g.world().find("AppleSplash(Clone)"));
    EXPECT_NEAR(glm::distance(pieces->transform().position(), at), 0.0f, 1e-4f);
    // The stain keeps the fruit's x and y but gets a depth of its own, 30, whatever depth the
    // fruit had.
    EXPECT_EQ(stain->transform().position(), glm::vec3(at.x, at.y, 30.0f));
    g.lift();

    std::vector<mv::GameObject*> one = withTag(g, tags::kPieceOne),
                                 two = withTag(g, tags::kPieceTwo);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 1u);
    const glm::vec3 oneAt = one[0]->transform().position(), twoAt = two[0]->transform().position();
    // In the fruit's place: each half sits a little to its own side of the fruit's centre.
    EXPECT_NEAR(glm::distance(oneAt, at), 0.078f, 0.02f);
    EXPECT_NEAR(glm::distance(twoAt, at), 0.078f, 0.02f);
    for (mv::GameObject* p : {one[0], two[0]})
        EXPECT_GE(p->getComponent<mv::AudioSource>()->volume(), 0.8f) << "music is on";
    g.s.run(3); // under 0.1 s of real time: held still
    EXPECT_NEAR(glm::distance(one[0]->transform().position(), oneAt), 0.0f, 0.01f);
    EXPECT_TRUE(one[0]->getComponent<mv::RigidBody>()->isKinematic());
    // Eight frames in all since the halves were measured, about 0.13 s at 60 frames a second,
    // which is past the 0.1 s hold. The bodies are now moving, so velocity and displacement can be
    // checked together.
    g.s.run(5);
    glm::vec3 v1 = one[0]->getComponent<mv::RigidBody>()->velocity();
    glm::vec3 v2 = two[0]->getComponent<mv::RigidBody>()->velocity();
    EXPECT_GT(v1.x, 0.0f);
    EXPECT_LT(v2.x, 0.0f);
    EXPECT_GT(v1.y, 0.0f) << "pushed up as well";
    EXPECT_GT(v2.y, 0.0f);
    EXPECT_GT(one[0]->transform().position().x, oneAt.x);
    EXPECT_LT(two[0]->transform().position().x, twoAt.x);

    // The stain waits 1.2 s, then slides down at half a unit a second of game time.
    g.runTo(cut + 1.2 - ClassicGame::kFrames2);
    EXPECT_FLOAT_EQ(stain->transform().position().y, at.y);
    g.runTo(cut + 2.2);
    // One second of sliding at 0.5 units a second. The tolerance of 0.03 is the distance covered
    // in between three and four frames.
    EXPECT_NEAR(stain->transform().position().y, at.y - 0.5f, 0.03f);
    EXPECT_EQ(stain->transform().position().x, at.x);
    g.runTo(cut + 2.5 - ClassicGame::kFrames2);
    EXPECT_TRUE(pieces);
    EXPECT_TRUE(stain);
    // A Ref turns false once its object is destroyed, so the same handles that were true just
    // before 2.5 s now show that the pieces and the stain are gone.
    g.runTo(cut + 2.5 + ClassicGame::kFrames2);
    EXPECT_FALSE(pieces);
    EXPECT_FALSE(stain);
    EXPECT_FALSE(g.world().find("AppleSplash(Clone)"));
}

// What the sound output was asked to play for a cut: it starts at the volume the music switch
// gives (a little under full, as each cut varies), never loud for a moment before the pieces
// are muted.
TEST(ClassicCut, PiecesAreSilentWithMusicOff) {
    for (bool music : {true, false}) {
        SCOPED_TRACE(music ? "music on" : "music off");
        ClassicGame g;
        g.begin();
        globalValue::isMusic = music;
        // The record list keeps growing over the session, so its size before the cuts marks where
        // the sounds of these two cuts begin.
        const size_t before = g.s.audio().records()->size();
        g.cutAt(ClassicGame::spot(0));
        g.cutAt(ClassicGame::spot(1), "Fruits/Kiwi");
        const auto& played = *g.s.audio().records();
        int splats = 0;
        for (size_t i = before; i < played.size(); ++i) {
            // Other sounds may be recorded between the cuts; only clips whose name begins with
            // "cut" are counted and checked for volume.
            if (!played[i].clip.starts_with("cut")) continue;
            ++splats;
            if (music) {
                EXPECT_GE(played[i].volume, 0.8f) << played[i].clip;
                EXPECT_LE(played[i].volume, 1.0f) << played[i].clip;
            } else {
                EXPECT_EQ(played[i].volume, 0.0f) << played[i].clip;
            }
        }
        EXPECT_EQ(splats, 2) << "one cut sound per cut fruit";
        // The records above give the level at which a sound started. Here the sources on the
        // halves are read as well, so a later change of volume on the pieces would also show.
        for (const char* tag : {tags::kPieceOne, tags::kPieceTwo})
            for (mv::GameObject* p : withTag(g, tag)) {
                float v = p->getComponent<mv::AudioSource>()->volume();
                if (music)
                    EXPECT_GE(v, 0.8f);
                else
                    EXPECT_EQ(v, 0.0f);
            }
    }
}

// Each kind of fruit sounds its own cut, and cuts of one kind differ in take and level from cut
// to cut, so a flurry of them sounds like many.
TEST(ClassicCut, EachKindSoundsItsOwnCutAndNoTwoCutsAlike) {
    ClassicGame g;
    g.begin();
    globalValue::isMusic = true;
    std::set<std::string> takes;
    std::set<float> levels;
    // Runs on across the kinds, from 0 to 19 for five kinds of four rounds, which gives each cut a
    // spot number of its own. The remainder by 21 would first take effect at a twenty-second cut.
    int i = 0;
    for (const char* kind : {"Apple", "Watermelon", "Coconut", "Kiwi", "Pineapple"})
        for (int round = 0; round < 4; ++round, ++i) {
            SCOPED_TRACE(kind);
            const size_t before = g.s.audio().records()->size();
            g.cutAt(ClassicGame::spot(i % 21), std::string("Fruits/") + kind);
            const auto& played = *g.s.audio().records();
            // Pointers into the record list, used up within this round because the next cut adds
            // to that list.
            std::vector<const mv::PlayRecord*> cuts;
            for (size_t k = before; k < played.size(); ++k)
                if (played[k].clip.starts_with("cut")) cuts.push_back(&played[k]);
            ASSERT_EQ(cuts.size(), 1u);
            EXPECT_TRUE(cuts[0]->clip.starts_with(std::string("cut") + kind)) << cuts[0]->clip;
            // Variety is judged on one kind alone, as different kinds have different clips anyway.
            // The sets drop duplicates, so of the four watermelon cuts at least two takes and
            // three levels must differ.
            if (std::string(kind) == "Watermelon") {
                takes.insert(cuts[0]->clip);
                levels.insert(cuts[0]->volume);
            }
        }
    EXPECT_GE(takes.size(), 2u) << "more than one take of the watermelon's cut";
    EXPECT_GE(levels.size(), 3u) << "at more than one level";
}

TEST(ClassicCut, APauseDelaysNeitherThePiecesNorTheStainsWaitButStopsTheSlide) {
    ClassicGame g;
    g.begin();
    g.cutAt(ClassicGame::spot(2));
    mv::Ref<mv::GameObject> stain = g.world().find("AppleShade(Clone)");
    ASSERT_TRUE(stain);
    // Read before the pause, so an exact comparison afterwards shows that the stain has not moved
    // at all.
    const float y0 = stain->transform().position().y;
    g.ui()->pause();
    ASSERT_EQ(g.world().timeScale(), 0.0f);
    // Longer than the pieces' 0.1 s hold and the stain's 1.2 s wait, so both run out while the
    // time scale is zero. If the stain's wait used game time, the single frame after Resume would
    // not yet move it.
    g.s.run(90); // 1.5 s of real time, none of game time
    for (const char* tag : {tags::kPieceOne, tags::kPieceTwo})
        for (mv::GameObject* p : withTag(g, tag))
            EXPECT_FALSE(p->getComponent<mv::RigidBody>()->isKinematic())
                << "released after 0.1 s real time";
    EXPECT_EQ(stain->transform().position().y, y0) << "no slide while paused";
    g.ui()->Resume();
    g.s.frame();
    EXPECT_LT(stain->transform().position().y, y0) << "its waits ran on: it slides at once";
}

// Builds a bare session on scene 0 in place of ClassicGame, since the helper starts a game. The
// pieces are created directly, with no fruit and no blade involved.
TEST(ClassicCut, PiecesInTheMenuScoreNothing) {
    app::SessionDesc d;
    d.scene = 0;
    app::Session s(std::move(d));
    s.frame();
    // Set by hand to the state a cut leaves behind. In a game the first piece clears it when it
    // takes the point, so finding it still true shows that neither piece claimed anything.
    Controller::rayDetect = true;
    s.world().create("Slices/AppleSlice", {0.0f, 0.0f, 20.0f});
    s.frame();
    EXPECT_EQ(cutmanager::Score, 0);
    EXPECT_TRUE(Controller::rayDetect);
    s.gameServices().flush();
    EXPECT_TRUE(s.gameServices().best(kBoard, 10).empty());
}

TEST(ClassicCut, TheControllerOpensWithAThreeSecondFlash) {
    ClassicGame g;
    g.begin();
    auto* flash = g.c->fadeIn->getComponent<mv::Animator>();
    const double started = g.now(); // two frames after the controller came on
    EXPECT_TRUE(flash->enabled());
    g.runTo(started + 2.9);
    EXPECT_TRUE(flash->enabled());
    // The start was read two frames late, so three seconds from it lie safely beyond the end of
    // the flash even though no extra margin is added.
    g.runTo(started + 3.0);
    EXPECT_FALSE(flash->enabled());
}

// Both halves of a cut try to score. Outside a bonus the first clears rayDetect and so shuts out
// the second, giving one point; during a bonus the flag stays set and each half adds one to
// doubleInt.
TEST(ClassicCut, TwoPiecesScoreOneOutsideABonusAndTwoIntoItsTotalInside) {
    ClassicGame g;
    g.begin();
    g.cutAt(ClassicGame::spot(0));
    EXPECT_EQ(cutmanager::Score, 1);
    EXPECT_EQ(g.c->doubleInt, 0);
    EXPECT_FALSE(Controller::rayDetect) << "the first piece took the point";
    EXPECT_EQ(onceBounces(g), 1);

    g.cutAt(ClassicGame::spot(1), paths::kDoubleFruit);
    EXPECT_TRUE(g.c->doubleCanvas->activeInHierarchy());
    EXPECT_EQ(g.plays(mv::clips::kDoubleScore), 1);
    EXPECT_EQ(g.count("powerParticle(Clone)"), 1);
    g.cutAt(ClassicGame::spot(2));
    // One apple gives two. The double-score fruit cut just before has added nothing to the total
    // itself.
    EXPECT_EQ(g.c->doubleInt, 2);
    EXPECT_EQ(cutmanager::Score, 1);
    EXPECT_TRUE(Controller::rayDetect) << "left set while a bonus runs";
    EXPECT_EQ(onceBounces(g), 1) << "no bounce of the score display during a bonus";

    g.s.gameServices().flush();
    EXPECT_TRUE(g.s.gameServices().best(kBoard, 10).empty()) << "a game reports once, at its end";
}

// --- combos --------------------------------------------------------------------------------

struct ComboCase {
    const char* name;
    // Each entry is a frame offset and the number of fruit cut in that frame: {{0, 1}, {9, 2}}
    // cuts one, then two more nine frames later.
    std::vector<CutsAt> plan;
    int bonus;    // points on top of one per fruit
    int goodJobs; // labels present after the last cut
    int perfects;
    int comboInt;          // the count left standing
    int awards;            // bonuses paid: one star and one chime each
    int perfectAwards = 0; // of them, for four fruit: the bigger fanfare
};
// GoogleTest finds this overload by the argument's type and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const ComboCase& c, std::ostream* os) {
    *os << c.name;
}

class Combos : public ::testing::TestWithParam<ComboCase> {};

// Plays the plan as one stroke and compares everything an award leaves behind. For four fruit in
// one frame the score is 4 + 15 = 19, the third cut paying 5 and the fourth 10 more, with two
// awards and one of them the bigger fanfare.
TEST_P(Combos, BonusLabelsStarsAndCount) {
    const ComboCase& k = GetParam();
    ClassicGame g;
    g.begin();
    g.strokeThrough(k.plan);
    int fruit = 0;
    for (const CutsAt& p : k.plan)
        fruit += p.count;
    EXPECT_EQ(g.world().counter("cuts"), fruit);
    EXPECT_EQ(cutmanager::Score, fruit + k.bonus);
    // Labels are counted as they stand after the last cut, not as they were created: a fourth cut
    // in time takes "goodJob" away when it brings "perfect".
    EXPECT_EQ(g.count("goodJob(Clone)"), k.goodJobs);
    EXPECT_EQ(g.count("perfect(Clone)"), k.perfects);
    EXPECT_EQ(g.c->comboInt, k.comboInt);
    int stars = 0;
    g.world().forEachObject([&](mv::GameObject& o) {
        const std::string& n = o.name;
        // "Star(Clone)" is 11 characters long. Asking for more than 11 means the name must have
        // something in front of it, the colour, and the comparison then looks at the ending alone.
        stars += n.size() > 11 && n.compare(n.size() - 11, 11, "Star(Clone)") == 0 ? 1 : 0;
    });
    EXPECT_EQ(stars, k.awards) << "a star in the blade's colour for each award";
    // Heard as well as seen: the chime for three, the bigger fanfare for four.
    EXPECT_EQ(g.plays(mv::clips::kCombo), k.awards - k.perfectAwards);
    EXPECT_EQ(g.plays(mv::clips::kComboBig), k.perfectAwards);
}

// Nine frames after the first cut is the last offset that still pays; at ten the count reaches
// three but earns nothing. The sixth cut sets the count to 0, so in the ten-fruit plan cuts seven
// to ten count 1 to 4, and the ninth and tenth pay another 5 and 10, making 30.
INSTANTIATE_TEST_SUITE_P(
    Classic, Combos,
    ::testing::Values(
        ComboCase{"ThreeInOneFrame", {{0, 3}}, 5, 1, 0, 3, 1},
        ComboCase{"FourInOneFrame", {{0, 4}}, 15, 0, 1, 4, 2, 1},
        ComboCase{"ThirdAndFourthInTheNextFrame", {{0, 2}, {1, 2}}, 15, 0, 1, 4, 2, 1},
        ComboCase{"ThirdInTheNinthFrameAfterTheFirst", {{0, 1}, {9, 2}}, 5, 1, 0, 3, 1},
        ComboCase{"ThirdInTheTenthFrameAfterTheFirst", {{0, 1}, {10, 2}}, 0, 0, 0, 3, 0},
        ComboCase{"FourthTooLateKeepsTheGoodJob", {{0, 3}, {12, 1}}, 5, 1, 0, 4, 1},
        ComboCase{"FifthRemovesNothingMore", {{0, 5}}, 15, 0, 1, 5, 2, 1},
        ComboCase{"SixthSetsTheCountBack", {{0, 6}}, 15, 0, 1, 0, 2, 1},
        ComboCase{"NinthAndTenthScoreAgain",
                  {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}},
                  30,
                  0,
                  2,
                  4,
                  4,
                  2}),
    [](const ::testing::TestParamInfo<ComboCase>& i) { return std::string(i.param.name); });

// Every ray that hits something else while the count stands at three pays again: the bomb
// and the double-score fruit keep their colliders for the rest of the frame.
class FurtherHits : public ::testing::TestWithParam<const char*> {};

// The extra target is placed before the three fruit are cut, and the score of 8 (three fruit and a
// bonus of 5) confirms the starting point. The payment goes by ray and not by object: four hits
// would give 8 + 20 = 28 and five chimes.
TEST_P(FurtherHits, WhileTheCountStandsAtThreeEachPaysTheBonusAgain) {
    ClassicGame g;
    g.begin();
    g.place(GetParam(), {500, 360});
    g.strokeThrough({{0, 3}});
    ASSERT_EQ(cutmanager::Score, 8);
    // The counter covers the whole game, so the difference leaves out the rays that hit before
    // this one position of the blade.
    const int64_t before = g.world().counter("ray_hits");
    g.bladeAt({500, 360});
    const int64_t hits = g.world().counter("ray_hits") - before;
    // With a single hit, paying once per ray and paying once per object would look the same.
    ASSERT_GT(hits, 1) << "the fan crosses it with many rays";
    EXPECT_EQ(g.c->comboInt, 3);
    EXPECT_EQ(cutmanager::Score, 8 + 5 * hits);
    EXPECT_EQ(g.plays(mv::clips::kCombo), 1 + hits);
}

INSTANTIATE_TEST_SUITE_P(Classic, FurtherHits,
                         ::testing::Values(paths::kClassicBomb, paths::kDoubleFruit),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the part up to the slash is cut off. With no slash, npos
                             // + 1 wraps to 0 and the whole string is kept.
                             return std::string(i.param).substr(std::string(i.param).find('/') + 1);
                         });

TEST(ClassicCut, TheStarTakesTheBladesColourAndAnUnknownColourGivesNone) {
    const char* materials[] = {"trailMaterial",   "trailMaterial 1", "trailMaterial 2",
                               "trailMaterial 3", "trailMaterial 4", "chalk"};
    // Runs parallel to the materials, one entry for each. The null entry stands for the colour
    // that has no star, and the loops below test for it before using a name.
    const char* stars[] = {"pinkStar(Clone)", "purpleStar(Clone)", "greenStar(Clone)",
                           "blueStar(Clone)", "redStar(Clone)",    nullptr};
    for (size_t i = 0; i < std::size(materials); ++i) {
        ClassicGame g;
        g.begin();
        // The trail follower picks a colour at each press: the test lays its own on top.
        auto* trail = g.c->Cutter->getComponent<mv::TrailRenderer>();
        g.row({200, 300, 400}, 360);
        g.s.frame();
        g.bladeAt({40, 360});
        trail->setMaterial(mv::Material{materials[i], {1, 1, 1, 1}});
        g.bladeAt({100, 360});
        // A single step from x = 100 to x = 400 on the row's own height crosses the three fruit
        // together, so they form one combo with the material set above already in place.
        g.bladeAt({400, 360});
        // The score and the chime are the same for each material: an unknown colour costs the
        // player the star but not the bonus.
        EXPECT_EQ(cutmanager::Score, 8) << materials[i];
        EXPECT_EQ(g.plays(mv::clips::kCombo), 1) << materials[i];
        // Stars of each colour are added up, so a star of the wrong colour fails the test as well
        // as a missing one.
        int anyStar = 0;
        for (const char* s : stars)
            if (s) anyStar += g.count(s);
        EXPECT_EQ(anyStar, stars[i] ? 1 : 0) << materials[i];
        if (stars[i]) {
            EXPECT_EQ(g.count(stars[i]), 1) << materials[i];
        }
    }
}

// --- the double-score bonus ----------------------------------------------------------------

TEST(DoubleScore, TheFruitComesEveryTenSecondsThrownInFromASideEdge) {
    ClassicGame g;
    g.begin(/*throwsDouble=*/true);
    const double started = g.now();
    while (g.world().counter("thrown.2x") == 0)
        g.s.frame();
    EXPECT_NEAR(g.now() - started, 10.0, 0.05);
    mv::Ref<mv::GameObject> fruit = g.world().findWithTag(tags::kDoubleScore);
    ASSERT_TRUE(fruit);
    const glm::vec3 at = fruit->transform().position();
    // The side is left open; the distance of 12 is exact for either. The sign of x then decides
    // which way the fruit must fly below: from x = 12 its speed is about -6.
    EXPECT_EQ(std::abs(at.x), 12.0f);
    EXPECT_EQ(at.y, -1.5f);
    EXPECT_EQ(at.z, 20.0f);
    g.s.frame();
    EXPECT_TRUE(theBladeCanCut(g.world(), *fruit)) << "on the layer the blade's rays see";
    const glm::vec3 v = fruit->getComponent<mv::RigidBody>()->velocity();
    EXPECT_NEAR(v.x, at.x > 0 ? -6.0f : 6.0f, 0.01f)
        << "300 over one fixed step, towards the middle";
    EXPECT_GT(v.y, 5.0f);
    EXPECT_LE(v.y, 6.0f);
    g.s.frame(); // its launch behaviour first runs in the frame after its creation
    EXPECT_GT(glm::length(fruit->getComponent<mv::RigidBody>()->angularVelocity()), 0.0f)
        << "its own spin";
    g.runTo(started + 20.1);
    // Ten seconds after the first, with 0.1 s of slack. Exactly two also shows that the first
    // fruit, which was not cut, did not bring on extra throws.
    EXPECT_EQ(g.world().counter("thrown.2x"), 2);
}

TEST(DoubleScore, FromTheCutToTheEndOfTheBonus) {
    ClassicGame g;
    g.begin();
    g.cutAt(ClassicGame::spot(0));
    // cutAt returns the time of the cut, and the bonus's steps at 3, 5, 6 and 7 s are all measured
    // from it.
    const double t0 = g.cutAt(ClassicGame::spot(1), paths::kDoubleFruit);
    mv::GameObject* display = g.c->doubleCanvas.get();
    // The second child of the display carries the closing animation. The pointer stays usable
    // after the bonus because the display is switched off, not destroyed.
    mv::Animator* last = display->transform().child(1)->getComponent<mv::Animator>();
    EXPECT_TRUE(display->activeInHierarchy());
    g.cutAt(ClassicGame::spot(2));
    g.cutAt(ClassicGame::spot(3));
    EXPECT_EQ(g.c->doubleInt, 4);
    EXPECT_EQ(cutmanager::Score, 1);

    g.runTo(t0 + 3.0 + ClassicGame::kFrames2);
    EXPECT_EQ(g.count("powerParticle(Clone)"), 0) << "the burst lasts 3 s";
    g.runTo(t0 + 5.0 - ClassicGame::kFrames2);
    EXPECT_EQ(cutmanager::Score, 1);
    EXPECT_FALSE(g.c->starrs->activeSelf());
    g.runTo(t0 + 5.0 + ClassicGame::kFrames2);
    // Two fruit with two halves each gave 4. The payout doubles that to 8 and adds it to the 1
    // point scored before the bonus.
    EXPECT_EQ(g.c->doubleInt, 8) << "doubled at 5 s";
    EXPECT_EQ(cutmanager::Score, 9) << "and added";
    EXPECT_TRUE(g.c->starrs->activeSelf());

    // A cut after the payout goes into the total, which is dropped at 7 s.
    g.cutAt(ClassicGame::spot(4));
    EXPECT_EQ(g.c->doubleInt, 10);
    g.runTo(t0 + 6.0 - ClassicGame::kFrames2);
    EXPECT_EQ(last->triggerCount("lastAnim"), 0);
    g.runTo(t0 + 6.0 + ClassicGame::kFrames2);
    EXPECT_EQ(last->triggerCount("lastAnim"), 1);
    EXPECT_TRUE(display->activeInHierarchy());
    EXPECT_TRUE(Controller::dbClassicIsEnable) << "copied again from the display each frame";
    g.cutAt(ClassicGame::spot(5));
    EXPECT_EQ(g.c->doubleInt, 12);
    g.runTo(t0 + 7.0 - ClassicGame::kFrames2);
    EXPECT_TRUE(display->activeInHierarchy());
    g.runTo(t0 + 7.0 + ClassicGame::kFrames2);
    EXPECT_FALSE(display->activeInHierarchy());
    EXPECT_EQ(g.c->doubleInt, 0);
    EXPECT_EQ(cutmanager::Score, 9) << "the cuts between 5 s and 7 s are dropped";
    EXPECT_EQ(last->triggerCount("lastAnim"), 1);

    g.cutAt(ClassicGame::spot(6));
    EXPECT_EQ(cutmanager::Score, 10) << "plain scoring again";
    // One bounce for the plain cut before the bonus and one for the plain cut after it; the payout
    // of 8 caused none.
    EXPECT_EQ(onceBounces(g), 2);
}

// The bonus starts before anything has scored, so the score shows the two payments alone: 4 when
// the bomb is cut, then 4 doubled to 8 at 5 s, making 12. The bomb pays the total without clearing
// it.
TEST(DoubleScore, ABombDuringTheBonusPaysTheRunningTotalAtOnceAndTheDoubledOneAtFiveSeconds) {
    ClassicGame g;
    g.begin();
    const double t0 = g.cutAt(ClassicGame::spot(0), paths::kDoubleFruit);
    g.cutAt(ClassicGame::spot(1));
    g.cutAt(ClassicGame::spot(2));
    ASSERT_EQ(g.c->doubleInt, 4);
    g.runTo(t0 + 2.0);
    g.cutAt(ClassicGame::spot(3), paths::kClassicBomb);
    EXPECT_TRUE(globalValue::gameIsOver);
    EXPECT_EQ(cutmanager::Score, 4);
    EXPECT_FALSE(g.c->doubleCanvas->activeInHierarchy());
    g.runTo(t0 + 5.0 - ClassicGame::kFrames2);
    EXPECT_EQ(cutmanager::Score, 4);
    g.runTo(t0 + 5.0 + ClassicGame::kFrames2);
    EXPECT_EQ(cutmanager::Score, 4 + 8) << "the 5 s routine is not stopped by the bomb";
    // Past the 7 s end of the bonus, where the total goes back to zero without a further payment.
    g.runTo(t0 + 7.5);
    EXPECT_EQ(g.c->doubleInt, 0);
    EXPECT_EQ(cutmanager::Score, 12);
}

TEST(DoubleScore, NoSecondDoubleScoreFruitWhileABonusRuns) {
    ClassicGame g;
    g.begin();
    const double t0 = g.cutAt(ClassicGame::spot(0), paths::kDoubleFruit);
    // Placed directly and not thrown, so the test sees the removal itself and not a spawner
    // holding back. The later fruit uses the same spot, which leaves the running bonus as the only
    // difference.
    mv::Ref<mv::GameObject> second = g.place(paths::kDoubleFruit, ClassicGame::spot(1));
    g.s.frame();
    EXPECT_FALSE(second) << "the guard removes it";
    g.runTo(t0 + 7.1);
    mv::Ref<mv::GameObject> after = g.place(paths::kDoubleFruit, ClassicGame::spot(1));
    g.s.frame();
    EXPECT_TRUE(after);
}

// --- achievements --------------------------------------------------------------------------

struct UnlockCase {
    const char* name;
    int best;                 // stored before the game
    // Kept apart from the stored best so that a case can start a low-scoring game beneath a high
    // best.
    int score;                // the live score when the cutting starts
    std::vector<int> strokes; // fruit cut in one frame per stroke
    std::vector<std::string> unlocked;
    // The number after "level" is the live score once the cut has counted: starting from 1999, the
    // second cut logs "level2001".
    std::vector<std::string> lines; // the "level" log lines
};
void PrintTo(const UnlockCase& c, std::ostream* os) {
    *os << c.name;
}

class Achievements : public ::testing::TestWithParam<UnlockCase> {};

// The best goes into the settings before the game begins and the live score is set after. Each cut
// compares the best stored so far with the thresholds and only then stores a higher one, so it is
// the best left by the previous cut that unlocks.
TEST_P(Achievements, OnlyWhileTheStoredBestEqualsAThreshold) {
    const UnlockCase& k = GetParam();
    ClassicGame g;
    g.s.settings().setInt(keys::kClassicScore, k.best);
    g.begin();
    cutmanager::Score = k.score;
    for (int n : k.strokes)
        g.stroke(n);
    g.s.gameServices().flush();
    std::vector<std::string> unlocked;
    for (const mv::AchievementState& a : g.s.gameServices().achievements())
        if (a.unlocked) unlocked.push_back(a.name);
    EXPECT_EQ(unlocked, k.unlocked);
    std::vector<std::string> lines;
    // Searching backwards from position 0 can match at the very start only, so this keeps the
    // lines that begin with "level".
    for (const std::string& l : g.world().logLines())
        if (l.rfind("level", 0) == 0) lines.push_back(l);
    EXPECT_EQ(lines, k.lines);
}

// From 1997, three cuts and their bonus of 5 lead to 2005, and no check finds the best at exactly
// 2000. A best of 2000 with a live score of 0 matches on both cuts, as such low scores leave it
// unchanged, so two lines are logged for one achievement.
INSTANTIATE_TEST_SUITE_P(
    Classic, Achievements,
    ::testing::Values(
        // The cut that reaches 2000 stores it after its own check; the next cut unlocks.
        UnlockCase{"TheCutAfterTheBestReachesTheThreshold",
                   1999,
                   1999,
                   {1, 1},
                   {"proficient"},
                   {"level2001"}},
        UnlockCase{"AComboCarriesItPastTheThreshold", 1997, 1997, {3, 1}, {}, {}},
        UnlockCase{"ABestAtTheThresholdUnlocksOnEveryCut",
                   2000,
                   0,
                   {1, 1},
                   {"proficient"},
                   {"level1", "level2"}},
        UnlockCase{"ABestPastTheThresholdNeverUnlocks", 2001, 0, {1, 1}, {}, {}},
        UnlockCase{"TheSecondThreshold", 4999, 4999, {1, 1}, {"expert"}, {"level5001"}},
        UnlockCase{"TheTimedModesThresholdsMeanNothingHere", 8000, 0, {1}, {}, {}}),
    [](const ::testing::TestParamInfo<UnlockCase>& i) { return std::string(i.param.name); });

TEST(Achievements, NoThresholdIsTestedDuringABonus) {
    ClassicGame g;
    // In plain play this best unlocks on each cut, as the table above shows. The double-score
    // fruit is the first thing cut, so no plain cut comes before the bonus that could unlock it.
    g.s.settings().setInt(keys::kClassicScore, 2000);
    g.begin();
    g.cutAt(ClassicGame::spot(0), paths::kDoubleFruit);
    g.cutAt(ClassicGame::spot(1));
    g.s.gameServices().flush();
    for (const mv::AchievementState& a : g.s.gameServices().achievements())
        EXPECT_FALSE(a.unlocked) << a.name;
}

} // namespace
