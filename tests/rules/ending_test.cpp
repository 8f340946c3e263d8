// The ends of a Classic game: lives and misses, the bomb and third-miss chains with their
// labels, results screen, advertising and best-score cheers, and a best score that outlives
// the process.

#include "art/sound_bank.h"
#include "engine/ad_sdk.h"
#include "engine/game_services.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "screens/cutmanager.h"
#include "state/globalValue.h"
#include "state/names.h"
#include "support/ClassicGame.h"
#include "support/scratch_files.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Margin in seconds around an expected moment. Checks sit this far before and after it, so an
// event that comes early or late fails one of the two.
constexpr double kF2 = ClassicGame::kFrames2;

// Also false when the reference no longer holds an object, so a false result does not tell hidden
// from removed.
bool active(const mv::Ref<mv::GameObject>& o) {
    return o && o->activeInHierarchy();
}
// Counts both sides, so one celebration gives 2.
int cheers(ClassicGame& g) {
    return g.count("leftCheer(Clone)") + g.count("rightCheer(Clone)");
}
// Looked up on each call, so a test need not keep a reference across a retry.
mv::InterstitialAd& interstitial(ClassicGame& g) {
    return *g.s.ads().interstitial();
}
mv::BannerView& banner(ClassicGame& g) {
    return *g.s.ads().banner();
}

constexpr const char* kBoard = "leaderboard_mervola_classic";

// Keeps the order in which best() returns the rows. Callers flush the services first.
std::vector<int64_t> boardScores(ClassicGame& g) {
    std::vector<int64_t> out;
    for (const mv::LeaderboardEntry& e : g.s.gameServices().best(kBoard, 100))
        out.push_back(e.score);
    return out;
}

// Ends the game with a bomb; returns the time of its cut.
double endByBomb(ClassicGame& g) {
    return g.cutAt(ClassicGame::spot(3), paths::kClassicBomb);
}

// Ends the game with three misses; returns the time of the third.
double endByMisses(ClassicGame& g) {
    // The drops are separate calls, so the misses come one after another. Two fruits in a single
    // drop fall in within one frame and cost lives differently, as a test below shows.
    g.drop({"Fruits/Apple"});
    g.drop({"Fruits/Apple"});
    g.drop({"Fruits/Apple"});
    return g.now();
}

// --- lives and misses ----------------------------------------------------------------------

TEST(Misses, EachWholeFruitCostsALifeWithASoundAndACross) {
    ClassicGame g;
    g.begin();
    // Taken before the miss because these objects are removed during the test; a reference then
    // reads as false.
    mv::Ref<mv::GameObject> h1 = g.misses->health1, h2 = g.misses->health2, h3 = g.misses->health3;
    auto fruit = g.drop({"Fruits/Pear"});
    const double t = g.now();
    EXPECT_EQ(g.misses->colOccure, 1);
    EXPECT_EQ(g.plays(mv::clips::kLoose), 1);
    mv::Ref<mv::GameObject> cross = g.world().find("cross");
    ASSERT_TRUE(cross);
    EXPECT_FLOAT_EQ(cross->transform().position().y, -3.4f);
    EXPECT_FLOAT_EQ(cross->transform().position().x, fruit[0]->transform().position().x);
    EXPECT_FLOAT_EQ(cross->transform().position().z, 20.0f);
    EXPECT_TRUE(fruit[0]) << "the fruit itself is left to its lifetime";
    EXPECT_TRUE(h1->getComponent<mv::Animator>()->enabled()) << "its loss animation plays";
    // Two delays run from the same miss: the life goes after 1.5 s and the cross after 3.5 s. Each
    // is checked just before and just after its moment.
    g.runTo(t + 1.5 - kF2);
    EXPECT_TRUE(h1);
    g.runTo(t + 1.5 + kF2);
    EXPECT_FALSE(h1);
    EXPECT_TRUE(h2);
    EXPECT_TRUE(h3);
    g.runTo(t + 3.5 - kF2);
    EXPECT_TRUE(cross);
    g.runTo(t + 3.5 + kF2);
    EXPECT_FALSE(cross);
    EXPECT_FALSE(g.c->afterTwoLife);
    EXPECT_FALSE(globalValue::gameIsOver);
}

struct FallCase {
    const char* path;
    int lives; // lost when it falls in
};
// GoogleTest finds this overload by argument type and uses it to print the parameter; without it a
// failure would show the struct as raw bytes.
void PrintTo(const FallCase& c, std::ostream* os) {
    *os << c.path;
}

class WhatCostsALife : public ::testing::TestWithParam<FallCase> {};

TEST_P(WhatCostsALife, OnlyAnObjectNamedAsItIsTagged) {
    ClassicGame g;
    g.begin();
    auto fallen = g.drop({GetParam().path});
    // Half a second more lets the object sink well into the volume, so a case expecting 0 lives
    // cannot pass merely because nothing had arrived yet.
    g.s.run(30);
    ASSERT_TRUE(fallen[0]);
    EXPECT_LT(fallen[0]->transform().position().y, -8.0f) << "it is inside the miss volume";
    EXPECT_EQ(g.misses->colOccure, GetParam().lives);
    EXPECT_EQ(g.count("cross"), GetParam().lives);
    EXPECT_EQ(g.plays(mv::clips::kLoose), GetParam().lives);
}

INSTANTIATE_TEST_SUITE_P(Classic, WhatCostsALife,
                         ::testing::Values(FallCase{"Fruits/Apple", 1},
                                           FallCase{"Fruits/Watermelon", 1},
                                           FallCase{paths::kClassicBomb, 0},
                                           FallCase{paths::kDoubleFruit, 0}),
                         [](const ::testing::TestParamInfo<FallCase>& i) {
                             // Test names may not hold a slash, so "Fruits/Apple" becomes "Apple".
                             // A path without a slash stays whole, because npos + 1 wraps to 0.
                             std::string n = i.param.path;
                             return n.substr(n.find('/') + 1);
                         });

TEST(Misses, PiecesOfAFruitCutJustAboveTheVolumeCostNoLife) {
    ClassicGame g;
    g.begin();
    g.cutAt({640.0f, 4.0f}); // the bottom edge of the screen
    // Keeps the deepest point either piece reached in any frame, since a piece may be gone by the
    // end. Without it the test would also pass if the pieces never got as far as the volume.
    float lowest = 0.0f;
    for (int i = 0; i < 140; ++i) {
        for (const char* tag : {tags::kPieceOne, tags::kPieceTwo})
            if (mv::GameObject* p = g.world().findWithTag(tag))
                lowest = std::min(lowest, p->transform().position().y);
        g.s.frame();
    }
    EXPECT_LT(lowest, -8.5f) << "the pieces fell through the miss volume";
    EXPECT_EQ(g.misses->colOccure, 0);
    EXPECT_EQ(g.count("cross"), 0);
}

// The count goes from 0 to 2 within one frame, so the lives check never sees it at 1. The second
// life is removed, while the first stays with its loss animation switched off. The game goes on,
// because it takes a third miss to end it.
TEST(Misses, TwoMissesBeforeTheNextChecksRemoveTheSecondLifeButNotTheFirst) {
    ClassicGame g;
    g.begin();
    mv::Ref<mv::GameObject> h1 = g.misses->health1, h2 = g.misses->health2, h3 = g.misses->health3;
    g.drop({"Fruits/Apple", "Fruits/Apple"});
    EXPECT_EQ(g.misses->colOccure, 2) << "both fell in within one frame";
    EXPECT_TRUE(g.c->afterTwoLife);
    g.runFor(2.0);
    ASSERT_TRUE(h1);
    EXPECT_FALSE(h1->getComponent<mv::Animator>()->enabled());
    EXPECT_FALSE(h2);
    EXPECT_TRUE(h3);
    EXPECT_FALSE(globalValue::gameIsOver);
}

// The bonus fruit comes every ten seconds: one by 10.1 s, two by 20.1 s. The second miss has to
// stop those due at 30, 40 and 50 s, so the count is still 2 at 50.1 s.
TEST(Misses, AfterTheSecondMissNoMoreDoubleScoreFruit) {
    ClassicGame g;
    g.begin(/*throwsDouble=*/true);
    const double started = g.now();
    g.runTo(started + 10.1);
    EXPECT_EQ(g.world().counter("thrown.2x"), 1) << "one every ten seconds";
    g.drop({"Fruits/Apple"});
    g.runTo(started + 20.1);
    EXPECT_EQ(g.world().counter("thrown.2x"), 2) << "the first miss changes nothing";
    g.drop({"Fruits/Apple"});
    EXPECT_TRUE(g.c->afterTwoLife);
    g.runTo(started + 50.1);
    EXPECT_EQ(g.world().counter("thrown.2x"), 2);
    EXPECT_FALSE(g.world().findWithTag(tags::kDoubleScore));
}

// --- the third miss ------------------------------------------------------------------------

TEST(ThirdMiss, EndsTheGameAndShowsTheResultsAfterOneAndAHalfSeconds) {
    ClassicGame g;
    g.begin();
    const double t = endByMisses(g);
    EXPECT_TRUE(active(g.misses->gameOverIcon));
    EXPECT_TRUE(globalValue::gameIsOver);
    EXPECT_TRUE(globalValue::trailStopper);
    EXPECT_TRUE(downCol::invokeCancel);
    EXPECT_FALSE(g.misses->gameObject().getComponent<mv::BoxCollider>()->colliderEnabled());
    EXPECT_FALSE(active(g.c->overLable)) << "no label after a third miss";
    g.runTo(t + 1.5 - kF2);
    EXPECT_FALSE(active(g.misses->overCanvas));
    g.runTo(t + 1.5 + kF2);
    EXPECT_TRUE(active(g.misses->overCanvas));
    EXPECT_FALSE(banner(g).visible());
    g.runTo(t + 1.7 + kF2);
    EXPECT_TRUE(banner(g).visible()) << "0.2 s after the results";
    EXPECT_TRUE(active(g.misses->ImageOfBest)) << "0 ties a best of 0";
    g.runTo(t + 3.0); // the lives check has repeated for all of the last marker's 1.5 s
    // The sound, the ads counter and each cheer stand at one, so the repeated check does not
    // repeat the effects of the ending.
    EXPECT_EQ(g.plays(mv::clips::kGameOver), 1);
    EXPECT_EQ(g.s.settings().getInt(keys::kDownAds), 1);
    EXPECT_EQ(g.count("leftCheer(Clone)"), 1);
    EXPECT_EQ(g.count("rightCheer(Clone)"), 1);
    EXPECT_FALSE(active(g.c->overLable));

    // Nothing more is counted once the volume is off.
    g.drop({"Fruits/Apple"});
    g.s.run(30);
    EXPECT_EQ(g.misses->colOccure, 3);
    EXPECT_EQ(g.plays(mv::clips::kLoose), 3);
    EXPECT_EQ(g.s.settings().getInt(keys::kDownAds), 1);
}

// The ending adds one first and the new count decides. A stored 1 becomes 2, which is even, so the
// ad shows; a stored 2 becomes 3 and it does not.
struct AdsCountCase {
    int stored; // "down_ads" before the game
    bool shown;
};
void PrintTo(const AdsCountCase& c, std::ostream* os) {
    *os << "down_ads " << c.stored;
}

class ThirdMissAds : public ::testing::TestWithParam<AdsCountCase> {};

TEST_P(ThirdMissAds, TheInterstitialOnlyOnEvenCounts) {
    ClassicGame g;
    g.s.settings().setInt(keys::kDownAds, GetParam().stored);
    g.begin();
    // If no ad were loaded, the cases that expect none would pass for the wrong reason.
    ASSERT_TRUE(interstitial(g).isLoaded());
    const double t = endByMisses(g);
    g.runTo(t + 3.0);
    EXPECT_EQ(g.s.settings().getInt(keys::kDownAds), GetParam().stored + 1);
    EXPECT_EQ(g.s.ads().interstitialShows(), GetParam().shown ? 1 : 0);
    EXPECT_EQ(interstitial(g).showing(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Classic, ThirdMissAds,
                         ::testing::Values(AdsCountCase{0, false}, AdsCountCase{1, true},
                                           AdsCountCase{2, false}, AdsCountCase{7, true}));

TEST(ThirdMiss, APendingDoubleScoreTotalIsPaidOnceAtTheMissAndTheDoubledOneAtFiveSeconds) {
    ClassicGame g;
    g.begin();
    g.drop({"Fruits/Apple"});
    g.drop({"Fruits/Apple"});
    const double t0 = g.cutAt(ClassicGame::spot(0), paths::kDoubleFruit);
    g.cutAt(ClassicGame::spot(1));
    // The one fruit cut after the bonus fruit brings the running total to 2. The third miss pays
    // that 2 at once, and five seconds after t0 its double, 4, follows, which makes 6.
    ASSERT_EQ(g.c->doubleInt, 2);
    // Two lives are already gone, so the first of these three drops ends the game and switches the
    // miss volume off; the other two are not counted.
    endByMisses(g);
    EXPECT_EQ(cutmanager::Score, 2);
    EXPECT_FALSE(active(g.c->doubleCanvas));
    // Guards the test's own timing: the 1.6 s of watching must be over before the five-second
    // payment is due, or a Score above 2 would prove nothing.
    ASSERT_LT(g.now() + 1.6, t0 + 5.0);
    g.runFor(1.6); // every frame of the lives check
    EXPECT_EQ(cutmanager::Score, 2);
    g.runTo(t0 + 5.0 + kF2);
    EXPECT_EQ(cutmanager::Score, 2 + 4);
}

// A game that ends after the doubled total was paid at 5 s, while the display is still up,
// adds nothing more (it used to pay the total a second time: 10 + 8 + 8).
TEST(DoubleScore, AnEndingAfterTheFiveSecondPaymentAddsNothingMore) {
    // Both endings are tried, since the bomb and the third miss each have to cope with a bonus
    // display that is still up.
    for (bool bomb : {true, false}) {
        SCOPED_TRACE(bomb ? "bomb" : "third miss");
        ClassicGame g;
        g.begin();
        cutmanager::Score = 10;
        const double t0 = g.cutAt(ClassicGame::spot(0), paths::kDoubleFruit);
        g.cutAt(ClassicGame::spot(1));
        g.cutAt(ClassicGame::spot(2));
        // Two fruits at 2 each make 4. Its double, 8, is paid at five seconds and takes the score
        // from 10 to 18.
        ASSERT_EQ(g.c->doubleInt, 4);
        g.runTo(t0 + 5.0 + kF2);
        ASSERT_EQ(cutmanager::Score, 18);
        // This is the state the test needs: the display is up but its total is already paid, so an
        // ending must not take the display as a sign that points are still owed.
        ASSERT_TRUE(active(g.c->doubleCanvas));
        if (bomb)
            endByBomb(g);
        else
            endByMisses(g);
        ASSERT_TRUE(globalValue::gameIsOver);
        g.runTo(t0 + 8.0);
        EXPECT_EQ(cutmanager::Score, 18);
    }
}

// --- the bomb ------------------------------------------------------------------------------

TEST(Bomb, LabelAtTwoSecondsResultsAtFiveThenInterstitialBannerAndCheers) {
    ClassicGame g;
    g.begin();
    ASSERT_TRUE(interstitial(g).isLoaded());
    mv::Ref<mv::GameObject> bomb = g.place(paths::kClassicBomb, ClassicGame::spot(3));
    // Falling, as a thrown bomb is: not held by the fixture, so only the cut can stop it.
    bomb->getComponent<mv::RigidBody>()->setKinematic(false);
    g.s.frame();
    g.bladeAt(ClassicGame::spot(3));
    // The waits below count from this moment: the bomb is gone after 1.8 s, the label shows at
    // 2.0, the explosion is gone at 4.5, the results and the interstitial come at 5.0, and the
    // banner, marker and cheers by 5.2.
    const double t = g.now();
    const glm::vec3 at = bomb->transform().position();
    EXPECT_TRUE(globalValue::gameIsOver);
    EXPECT_TRUE(globalValue::trailStopper);
    EXPECT_TRUE(downCol::invokeCancel);
    EXPECT_FALSE(g.misses->gameObject().getComponent<mv::BoxCollider>()->colliderEnabled());
    EXPECT_EQ(g.plays(mv::clips::kGameOver), 1);
    EXPECT_EQ(g.count("ExplodeAnim(Clone)"), 1);
    g.lift();
    g.s.run(20); // a third of a second: a falling bomb would drop half a unit
    // An exact comparison, so even one frame of falling after the hit would fail it.
    EXPECT_EQ(bomb->transform().position(), at) << "it stops where it was hit";
    EXPECT_EQ(bomb->getComponent<mv::MeshRenderer>()->tint.w, 0.0f)
        << "blown apart: its body waits out its time unseen, no fuse burning";
    g.s.back();
    g.s.frame();
    EXPECT_FALSE(active(g.c->pauseCanvas)) << "no pause once the game is over";
    EXPECT_EQ(g.world().timeScale(), 1.0f);

    g.runTo(t + 1.8 + kF2);
    EXPECT_FALSE(bomb);
    g.runTo(t + 2.0 - kF2);
    EXPECT_FALSE(active(g.c->overLable));
    g.runTo(t + 2.0 + kF2);
    EXPECT_TRUE(active(g.c->overLable));
    g.runTo(t + 4.5 - kF2);
    EXPECT_EQ(g.count("ExplodeAnim(Clone)"), 1);
    g.runTo(t + 4.5 + kF2);
    EXPECT_EQ(g.count("ExplodeAnim(Clone)"), 0);
    g.runTo(t + 5.0 - kF2);
    EXPECT_FALSE(active(g.c->overCanvas));
    EXPECT_FALSE(interstitial(g).showing());
    g.runTo(t + 5.0 + kF2);
    EXPECT_TRUE(active(g.c->overCanvas));
    EXPECT_TRUE(interstitial(g).showing()) << "every bomb ending";
    EXPECT_FALSE(banner(g).visible());
    EXPECT_EQ(cheers(g), 0);
    g.runTo(t + 5.2 + kF2);
    EXPECT_TRUE(banner(g).visible());
    EXPECT_TRUE(active(g.c->ImageOfBest));
    EXPECT_EQ(g.count("leftCheer(Clone)"), 1);
    EXPECT_EQ(g.count("rightCheer(Clone)"), 1);
    // A bomb ending leaves this counter alone; it moves only when a game ends by misses. The icon
    // checked next belongs to that ending too.
    EXPECT_EQ(g.s.settings().getInt(keys::kDownAds), 0);
    EXPECT_FALSE(active(g.misses->gameOverIcon));
}

// One stroke meets both bombs, so there are two explosions, but whatever belongs to the ending
// happens once. Seven seconds is past the last timed step, at 5.2 s, so a second chain would have
// shown itself by then.
TEST(Bomb, TwoBombsInOneFrameEndTheGameOnce) {
    ClassicGame g;
    g.begin();
    g.strokeThrough({{0, 2}}, paths::kClassicBomb);
    const double t = g.now();
    g.lift();
    EXPECT_EQ(g.count("ExplodeAnim(Clone)"), 2);
    EXPECT_EQ(g.plays(mv::clips::kGameOver), 1);
    g.runTo(t + 7.0);
    EXPECT_EQ(g.s.ads().interstitialShows(), 1);
    EXPECT_EQ(g.count("leftCheer(Clone)"), 1);
    EXPECT_EQ(g.count("rightCheer(Clone)"), 1);
    EXPECT_EQ(g.s.settings().getInt(keys::kDownAds), 0);
}

TEST(Bomb, EveryBombEndingShowsTheInterstitialAndRetryStartsAFreshGame) {
    ClassicGame g;
    g.begin();
    for (int game = 1; game <= 3; ++game) {
        const double t = endByBomb(g);
        g.runTo(t + 5.5);
        EXPECT_EQ(g.s.ads().interstitialShows(), game);
        // Closed before the retry, so that the ad does not stay open into the next game.
        interstitial(g).close();
        g.s.frame();
        g.ui()->Retry();
        g.s.frame();
        // These flags are not held by the scene, so they would carry over into the next game if
        // the retry did not reset them.
        EXPECT_FALSE(globalValue::gameIsOver);
        EXPECT_FALSE(downCol::invokeCancel);
        g.begin();
        EXPECT_FALSE(active(g.c->overCanvas));
        EXPECT_EQ(g.misses->colOccure, 0);
    }
    EXPECT_EQ(g.s.settings().getInt(keys::kDownAds), 0);
    // The launcher was switched off by hand in every game: after one more retry it throws.
    endByBomb(g);
    g.runFor(5.5);
    g.ui()->Retry();
    g.s.frame();
    // begin() is left out after this retry, so the launcher stays on and has 7.5 s to throw
    // something.
    g.runFor(7.5);
    EXPECT_GT(g.world().counter("thrown.fruit"), 0);
}

// The counter is kept in the settings and outlives the retry: 1 after the first game, which is
// odd, then 2 after the second, which is even and shows the ad. The cheers of the first game must
// be gone by then, or the count would be 4.
TEST(ThirdMiss, TwoMissEndingsInARowShowTheInterstitialOnTheSecond) {
    ClassicGame g;
    g.begin();
    const double first = endByMisses(g);
    g.runTo(first + 3.0);
    EXPECT_EQ(g.s.settings().getInt(keys::kDownAds), 1);
    EXPECT_EQ(g.s.ads().interstitialShows(), 0);
    g.ui()->Retry();
    g.s.frame();
    g.begin();
    EXPECT_EQ(g.misses->colOccure, 0);
    EXPECT_TRUE(g.misses->health1);
    const double second = endByMisses(g);
    g.runTo(second + 3.0);
    EXPECT_EQ(g.s.settings().getInt(keys::kDownAds), 2);
    EXPECT_EQ(g.s.ads().interstitialShows(), 1);
    EXPECT_EQ(cheers(g), 2) << "a new game's cheers";
}

TEST(Bomb, ABombHitInTheSameFrameAsFruitStillLetsTheFruitScore) {
    ClassicGame g;
    g.begin();
    g.row({200}, 360, paths::kClassicBomb);
    g.row({300}, 360);
    g.s.frame();
    g.bladeAt({40, 360});
    g.bladeAt({100, 360});
    // This move runs from x 100 to 300, over the bomb at 200 and up to the fruit at 300, so both
    // are hit in the same step. The game ends and the fruit still gives its point.
    g.bladeAt({300, 360});
    EXPECT_TRUE(globalValue::gameIsOver);
    EXPECT_EQ(cutmanager::Score, 1);
}

// --- the best check ------------------------------------------------------------------------

struct BestCase {
    const char* name;
    bool byBomb;
    int best;  // stored
    int score; // live at the end
    // A tie counts as a best: 120 against 120, and also 0 when nothing is stored. One point less,
    // 119, does not.
    bool marker;
};
void PrintTo(const BestCase& c, std::ostream* os) {
    *os << c.name;
}

class BestCheck : public ::testing::TestWithParam<BestCase> {};

TEST_P(BestCheck, MarkerAndCheersWhenTheGameSetOrTiedTheBest) {
    const BestCase& k = GetParam();
    ClassicGame g;
    g.s.settings().setInt(keys::kClassicScore, k.best);
    g.begin();
    // Set directly instead of by cutting fruit, so nothing during play can pass the stored best
    // and overwrite it. What remains is the check made at the ending.
    cutmanager::Score = k.score;
    const double t = k.byBomb ? endByBomb(g) : endByMisses(g);
    // The results come 5.0 s after a bomb but 1.5 s after a third miss, and the check follows 0.2
    // s later: 5.2 s or 1.7 s.
    g.runTo(t + (k.byBomb ? 5.0 : 1.5) + 0.2 + kF2);
    EXPECT_EQ(active(g.c->ImageOfBest), k.marker);
    EXPECT_EQ(cheers(g), k.marker ? 2 : 0);
    g.runTo(t + 7.0);
    EXPECT_EQ(cheers(g), k.marker ? 2 : 0) << "once, however often the check runs";
    EXPECT_EQ(g.s.settings().getInt(keys::kClassicScore), k.best)
        << "a tie or a loss stores nothing";
}

INSTANTIATE_TEST_SUITE_P(Classic, BestCheck,
                         ::testing::Values(BestCase{"BombTies", true, 120, 120, true},
                                           BestCase{"BombBelow", true, 120, 119, false},
                                           BestCase{"BombNothingStored", true, 0, 0, true},
                                           BestCase{"MissesTie", false, 120, 120, true},
                                           BestCase{"MissesBelow", false, 120, 119, false}),
                         [](const ::testing::TestParamInfo<BestCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(Best, ABestScoreSurvivesARestartOverTheSameDataDirectory) {
    mv::test::ScratchDir dir;
    const std::string data = dir.file("data");
    {
        // The inner block destroys the first game before the second one opens the same directory,
        // so the 8 can only come from what was stored. Three fruits in one stroke give 3 points
        // and a combo bonus of 5.
        ClassicGame g(data);
        g.begin();
        g.stroke(3);
        EXPECT_EQ(cutmanager::Score, 8);
        EXPECT_EQ(g.s.settings().getInt(keys::kClassicScore), 8) << "stored as it was passed";
    }
    ClassicGame g(data, 2);
    EXPECT_EQ(g.s.settings().getInt(keys::kClassicScore), 8);
    g.s.gameServices().flush();
    EXPECT_TRUE(g.s.gameServices().best(kBoard, 1).empty())
        << "the first game never ended: it left its best, not a leaderboard row";
    g.begin();
    EXPECT_EQ(g.ui()->bestScore->text, "8");
    // This game scores 1 against a stored 8, so the ending must show both numbers, leave the best
    // alone and give no marker or cheers.
    g.cutAt(ClassicGame::spot(0));
    const double t = endByBomb(g);
    g.runTo(t + 6.0);
    EXPECT_EQ(g.ui()->finalScore->text, "1");
    EXPECT_EQ(g.ui()->bestScore->text, "8");
    EXPECT_FALSE(active(g.c->ImageOfBest));
    EXPECT_EQ(cheers(g), 0);
    g.s.gameServices().flush();
    // A row is added even though the game stayed below the best.
    EXPECT_EQ(boardScores(g), (std::vector<int64_t>{1}));
}

// --- the leaderboard -----------------------------------------------------------------------

// Each game leaves one row, its final score with every bonus paid in, so that the board's best
// is the stored best.
struct BoardCase {
    const char* name;
    // Plays up to the ending and returns; the test then runs the time in which late payments
    // arrive.
    void (*play)(ClassicGame& g);
    int64_t score;
};

void comboThenBomb(ClassicGame& g) {
    g.stroke(3); // 3 + 5
    endByBomb(g);
}

// The doubled total is paid five seconds after the bonus fruit, well after the results screen
// of a game ended by misses.
// (The running total of 4 is paid at the third miss, its double of 8 at five seconds.)
void doubleTotalAfterTheResults(ClassicGame& g) {
    g.drop({"Fruits/Apple"});
    g.drop({"Fruits/Apple"});
    g.cutAt(ClassicGame::spot(0), paths::kDoubleFruit);
    g.cutAt(ClassicGame::spot(1));
    g.cutAt(ClassicGame::spot(2));
    endByMisses(g);
}

// The fruit before the bonus scores 1. The one after it makes a running total of 2, and both that
// and its double count in the end: 1 + 2 + 4 = 7.
void bonusRunningAtTheBomb(ClassicGame& g) {
    g.cutAt(ClassicGame::spot(0));
    g.cutAt(ClassicGame::spot(1), paths::kDoubleFruit);
    g.cutAt(ClassicGame::spot(2));
    endByBomb(g);
}

class Board : public ::testing::TestWithParam<BoardCase> {};

TEST_P(Board, OneRowPerGameWithTheFinalScoreBonusIncluded) {
    const BoardCase& k = GetParam();
    ClassicGame g;
    g.begin();
    k.play(g);
    // Long enough for the doubled total, due five seconds after the bonus fruit. A row written
    // before that payment would hold too low a score.
    g.runFor(8.0);
    g.s.gameServices().flush();
    EXPECT_EQ(cutmanager::Score, k.score);
    EXPECT_EQ(boardScores(g), (std::vector<int64_t>{k.score}));
    EXPECT_EQ(g.s.settings().getInt("classicScore"), k.score);

    // A bomb ending shows the ad, but a first ending by misses brings the counter to 1, which is
    // odd, so there may be nothing to close.
    if (interstitial(g).showing()) interstitial(g).close();
    g.ui()->Retry();
    g.s.frame();
    g.begin();
    g.cutAt(ClassicGame::spot(0));
    endByBomb(g);
    g.runFor(6.0);
    g.s.gameServices().flush();
    // The second game scores 1. Its row stands beside the first without replacing it, and the
    // higher score comes first.
    EXPECT_EQ(boardScores(g), (std::vector<int64_t>{k.score, 1})) << "the next game adds one row";
}

INSTANTIATE_TEST_SUITE_P(
    Classic, Board,
    ::testing::Values(BoardCase{"ComboThenBomb", comboThenBomb, 8},
                      BoardCase{"DoubleTotalPaidAfterTheResults", doubleTotalAfterTheResults,
                                4 + 8},
                      BoardCase{"BonusRunningAtTheBomb", bonusRunningAtTheBomb, 1 + 2 + 4}),
    [](const ::testing::TestParamInfo<BoardCase>& i) { return std::string(i.param.name); });

} // namespace
