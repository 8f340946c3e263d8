// The timed modes' cut resolution and bonuses, driven through the real scenes 2 and 3: the
// -10 bomb, the 5-point combo awards and their releases, and each bonus's timeline from its
// cut (freeze with the frost overlay, frenzy with its stream, double score), including a bomb
// during the double score, a pause during the freeze and the game ending during each bonus.

#include "art/sound_bank.h"
#include "effects/FreezeEffect.h"
#include "effects/LabelMover.h"
#include "effects/camManager.h"
#include "engine/render.h"
#include "screens/UIManager.h"
#include "screens/cutmanager.h"
#include "spawn/frenzyFruitSpawner.h"
#include "state/globalValue.h"
#include "state/names.h"
#include "support/TimedGame.h"

#include <gtest/gtest.h>

namespace {

// Margin added to or taken from a deadline, so that a check falls clearly after or before the
// frame in which the step happens.
constexpr double kF2 = ClassicGame::kFrames2;

// An empty or destroyed reference counts as inactive, so a false result does not tell a hidden
// object from one that is gone.
bool active(const mv::Ref<mv::GameObject>& o) {
    return o && o->activeInHierarchy();
}
// Ends the game by the countdown within the next frames.
void endByTime(TimedGame& g) {
    // A twentieth of a second is about three frames. The loop waits for the flag itself and not
    // for a number of frames, so the caller carries on from the frame in which the game ended.
    g.clock->timeLeft = 0.05f;
    while (!globalValue::gameIsOver)
        g.s.frame();
}

} // namespace

// --- the bomb ------------------------------------------------------------------------------

struct BombCase {
    // The scene decides which score counter is loaded with the starting value and read back: modes
    // 2 and 3 keep separate ones.
    int scene;
    int before;
    int after;
};

TEST(TimedBomb, CostsTenPointsNeverBelowZeroWithLabelFlashAndShakeAndTheGameGoesOn) {
    // 7 and 10 both end at zero, one by the floor and one exactly; 11 is the smallest score that
    // keeps a point, and 25 shows the plain cost.
    const BombCase cases[] = {{2, 7, 0}, {2, 25, 15}, {3, 10, 0}, {3, 11, 1}};
    for (const BombCase& b : cases) {
        SCOPED_TRACE(testing::Message() << b.scene << ": " << b.before);
        TimedGame g(b.scene);
        g.begin();
        // A reference to the mode's live counter, so the value read after the cut is the game's
        // own. It is set once the game has begun.
        int32_t& score = *modeForScene(b.scene)->score;
        score = b.before;
        mv::Ref<mv::GameObject> bomb = g.place(paths::kTimedBomb, ClassicGame::spot(3));
        const glm::vec3 at = bomb->transform().position();
        g.s.frame();
        g.bladeAt(ClassicGame::spot(3));
        EXPECT_EQ(score, b.after);
        EXPECT_TRUE(globalValue::trailStopper) << "the blade rests a second";
        g.lift();
        EXPECT_FALSE(bomb) << "destroyed at once";
        EXPECT_FALSE(globalValue::gameIsOver);
        EXPECT_EQ(g.count("WhiteSquare(Clone)"), 1);
        mv::GameObject* label = g.world().find("minusTen(Clone)");
        ASSERT_NE(label, nullptr);
        EXPECT_NEAR(label->transform().position().x, at.x, 1e-4);
        EXPECT_NEAR(label->transform().position().y, at.y + 2.5f, 1e-4);
        EXPECT_GT(g.world().findObjectOfType<camManager>()->shakeDuration, 0.3f);
        EXPECT_EQ(g.plays(mv::clips::kBombHit), 1);
        // Just over the second for which the blade rests. The shake must have run down to exactly
        // zero by then too.
        g.runFor(1.1);
        EXPECT_FALSE(globalValue::trailStopper);
        EXPECT_EQ(g.world().findObjectOfType<camManager>()->shakeDuration, 0.0f);
        // About five seconds after the hit, the label and the flash must have removed themselves.
        g.runFor(4.0);
        EXPECT_EQ(g.count("minusTen(Clone)"), 0);
        EXPECT_EQ(g.count("WhiteSquare(Clone)"), 0);
    }
}

// --- combos --------------------------------------------------------------------------------

TEST(TimedCombo, ThreeCutsGiveGoodJobAndFourPerfectFivePointsEachAndGoodJobsReleaseBonusFruit) {
    TimedGame g(2);
    g.begin();
    g.strokeThrough({{0, 3}});
    g.lift();
    EXPECT_EQ(cutmanager::timerScore, 3 + 5);
    EXPECT_EQ(g.tc->AllCombo, 1);
    EXPECT_EQ(g.count("goodJob(Clone)"), 1);
    // Half a second between the strokes keeps them from joining into one combo, so the next four
    // fruit count from one again.
    g.s.run(30);
    g.strokeThrough({{0, 4}});
    g.lift();
    // Four fruit, 5 for the third and 5 for the fourth: 8 + 14 = 22. In the classic game the
    // fourth pays 10.
    EXPECT_EQ(cutmanager::timerScore, 8 + 4 + 5 + 5);
    EXPECT_EQ(g.count("perfect(Clone)"), 1);
    // Counts the awards for three, so the stroke of four adds one and not two.
    EXPECT_EQ(g.tc->AllCombo, 2);
    // The second "goodJob" releases a double-score fruit, dropped above the middle.
    g.s.frame();
    mv::GameObject* dropped = g.world().find("2x(Clone)");
    ASSERT_NE(dropped, nullptr);
    EXPECT_NEAR(dropped->transform().position().x, 0.0f, 1e-3);
    EXPECT_GT(dropped->transform().position().y, 7.0f);
    // AllCombo stays at 2 in the frames that follow. This flag is set once the fruit has been
    // released, and the second of play below shows that no other follows.
    EXPECT_TRUE(g.tc->oneBool);
    const int released = g.counter("thrown.2x");
    g.runFor(1.0);
    EXPECT_EQ(g.counter("thrown.2x"), released) << "once per AllCombo";
    EXPECT_EQ(cutmanager::relaxScore, 0) << "Arcade's counter only";
}

// --- double score --------------------------------------------------------------------------

TEST(TimedDouble, GathersForSixSecondsDoublesAtSixPaysAtSixAndAHalfAndEndsAtSeven) {
    // The total grows by 2 for each fruit, is doubled at 6 s, paid at 6.5 s and cleared at 7 s.
    // Five fruit give 10, then 20; one more between doubling and payment adds an undoubled 2, so
    // 22 is paid.
    TimedGame g(3);
    g.begin();
    const double t0 = g.cutAt(ClassicGame::spot(0), paths::kDoubleFruit);
    EXPECT_TRUE(timeController::isDouble);
    EXPECT_TRUE(active(g.tc->doubleCanvas));
    ASSERT_EQ(g.tc->labels.size(), 1u);
    for (int i = 1; i <= 5; ++i)
        g.cutAt(ClassicGame::spot(i)); // two scoring pieces each
    EXPECT_EQ(g.tc->doubleInt, 10);
    EXPECT_EQ(cutmanager::relaxScore, 0);
    g.runTo(t0 + 6.0 + kF2);
    EXPECT_EQ(g.tc->doubleInt, 20);
    EXPECT_TRUE(active(g.tc->starrs));
    g.cutAt(ClassicGame::spot(6));
    EXPECT_EQ(g.tc->doubleInt, 22);
    g.runTo(t0 + 6.5 + kF2);
    EXPECT_EQ(cutmanager::relaxScore, 22);
    // The payment takes the banner out of the list of labels although the display itself stays on
    // until 7 s.
    EXPECT_TRUE(g.tc->labels.empty());
    g.cutAt(ClassicGame::spot(7));
    EXPECT_EQ(cutmanager::relaxScore, 22) << "cuts after the payment are not credited";
    g.runTo(t0 + 7.0 + kF2);
    EXPECT_FALSE(timeController::isDouble);
    EXPECT_FALSE(active(g.tc->doubleCanvas));
    EXPECT_EQ(g.tc->doubleInt, 0);
    g.cutAt(ClassicGame::spot(8));
    // The bonus is over, so a fruit is worth one point again and goes straight to the score.
    EXPECT_EQ(cutmanager::relaxScore, 23);
}

struct DoubleEndingCase {
    const char* name;
    double at;  // seconds after the double-score cut
    bool bomb;  // a bomb; otherwise the countdown runs out
    int credit; // paid by the end
};

// Two fruit make a total of 4. A bomb at 2 s gives 20 + 4 - 10 = 14; at 6.7 s the doubled 8 has
// already been paid, so the result is 20 + 8 - 10 = 18. When time runs out there is no cost to
// take off.
TEST(TimedDouble, ABombOrTheEndOfTheGamePaysTheRunningTotalOnceAndNeverAgainAfterThePayment) {
    const DoubleEndingCase cases[] = {
        {"bomb before the doubling: undoubled, at once", 2.0, true, 4},
        {"bomb after the payment adds nothing more", 6.7, true, 8},
        {"time up before the doubling: the total so far", 2.0, false, 4},
        {"time up after the payment adds nothing more", 6.7, false, 8},
    };
    for (const DoubleEndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TimedGame g(2);
        g.begin();
        // High enough that the bomb's ten points never meet the floor at zero, which would hide a
        // wrong credit.
        cutmanager::timerScore = 20;
        const double t0 = g.cutAt(ClassicGame::spot(0), paths::kDoubleFruit);
        g.cutAt(ClassicGame::spot(1));
        g.cutAt(ClassicGame::spot(2));
        ASSERT_EQ(g.tc->doubleInt, 4);
        g.runTo(t0 + c.at);
        if (c.bomb)
            g.cutAt(ClassicGame::spot(3), paths::kTimedBomb);
        else
            endByTime(g);
        const int bombCost = c.bomb ? 10 : 0;
        EXPECT_EQ(cutmanager::timerScore, 20 + c.credit - bombCost);
        // Runs beyond the doubling, payment and clearing times, so a routine still active after an
        // early ending would show up as a second payment.
        g.runTo(t0 + 8.0);
        EXPECT_EQ(cutmanager::timerScore, 20 + c.credit - bombCost) << "paid once";
        EXPECT_FALSE(active(g.tc->doubleCanvas));
    }
}

// --- freeze --------------------------------------------------------------------------------

TEST(TimedFreeze, HaltsTheCountdownShowsFrostAndSnowAtHalfSpeedThenRestoresEverything) {
    TimedGame g(2);
    g.begin();
    const double t0 = g.cutAt(ClassicGame::spot(0), paths::kFreezer);
    EXPECT_TRUE(timeController::isFreezy);
    EXPECT_TRUE(g.clock->stop);
    EXPECT_EQ(g.plays(mv::clips::kFreezeIn), 1);
    // Read right after the cut and compared again during the slow-down, which shows that the
    // countdown has stood still all along.
    const float left = g.clock->timeLeft;
    EXPECT_FALSE(active(g.tc->freezyCanvas)) << "the banner comes after half a second";
    g.runTo(t0 + 0.5 + kF2);
    ASSERT_TRUE(active(g.tc->freezyCanvas));
    auto* frost = g.tc->freezyCanvas->getComponent<FreezeEffect>();
    EXPECT_EQ(FreezeEffect::instance.get(), frost);
    EXPECT_EQ(g.world().timeScale(), 1.0f);
    // The slow-down and the snow start when the text has faded in, not when the banner appears.
    // Times are built from the effect's own fields, so the test follows changes to those
    // durations.
    g.runTo(t0 + 0.5 + frost->textFadeInSpeed + kF2);
    EXPECT_EQ(g.world().timeScale(), 0.5f);
    EXPECT_TRUE(active(frost->snowEffectObject));
    EXPECT_GT(frost->freezeScreenSprites[0]->color.a, 0.9f) << "the frost text faded in";
    EXPECT_GT(frost->freezeScreenSprites[1]->color.a, 0.9f) << "and the border";
    EXPECT_FLOAT_EQ(g.clock->timeLeft, left);
    // Half a second before the banner, the fade-in, the time the border stays frozen, and one more
    // second. The countdown and full speed return together at this point, while the banner and
    // isFreezy last until 7 s.
    const double end = 0.5 + frost->textFadeInSpeed + frost->borderFreezeDuration + 1.0;
    g.runTo(t0 + end - kF2);
    EXPECT_EQ(g.world().timeScale(), 0.5f);
    EXPECT_EQ(frost->freezeScreenSprites[1]->color.a, 0.0f) << "faded out by now";
    g.runTo(t0 + end + kF2);
    EXPECT_EQ(g.world().timeScale(), 1.0f);
    EXPECT_FALSE(active(frost->snowEffectObject));
    EXPECT_FALSE(g.clock->stop) << "the countdown resumes";
    EXPECT_LT(g.clock->timeLeft, left);
    g.runTo(t0 + 5.0 + kF2);
    EXPECT_EQ(g.plays(mv::clips::kFreezeOut), 1);
    g.runTo(t0 + 7.0 + kF2);
    EXPECT_FALSE(active(g.tc->freezyCanvas));
    EXPECT_FALSE(timeController::isFreezy);
    EXPECT_TRUE(g.tc->labels.empty());
}

TEST(TimedFreeze, APauseDuringTheFreezeHoldsEverythingAndResumesAtHalfSpeed) {
    TimedGame g(2);
    g.begin();
    const double t0 = g.cutAt(ClassicGame::spot(0), paths::kFreezer);
    g.runTo(t0 + 2.0);
    ASSERT_EQ(g.world().timeScale(), 0.5f);
    UIManager* ui = g.ui();
    ui->pause();
    const double paused = g.now();
    // The frames go on while now() stands still, so three seconds' worth of them pass without
    // moving the bonus forward.
    g.runFor(3.0);
    EXPECT_EQ(g.now(), paused) << "no game time passes";
    EXPECT_TRUE(active(g.tc->freezyCanvas));
    ui->Resume();
    // Resuming must give back the speed found at the pause; a fixed return to 1 would end the
    // slow-down early.
    EXPECT_EQ(g.world().timeScale(), 0.5f);
    // After the slow-down has ended but within the freeze's 7 s, resume gives the full speed the
    // game had when it was paused, not the slow-down again.
    g.runTo(t0 + 5.5);
    ASSERT_EQ(g.world().timeScale(), 1.0f);
    ui->pause();
    g.s.frame();
    ui->Resume();
    EXPECT_EQ(g.world().timeScale(), 1.0f);
    // A third pause, now after the whole bonus has ended, shows that no half speed has been kept
    // from the first one.
    g.runTo(t0 + 7.2);
    ui->pause();
    g.s.frame();
    ui->Resume();
    EXPECT_EQ(g.world().timeScale(), 1.0f);
}

TEST(TimedFreeze, ABombResumesTheCountdownAtOnceAndFullSpeedASecondLater) {
    TimedGame g(2);
    g.begin();
    const double t0 = g.cutAt(ClassicGame::spot(0), paths::kFreezer);
    g.runTo(t0 + 1.5);
    ASSERT_EQ(g.world().timeScale(), 0.5f);
    auto* frost = g.tc->freezyCanvas->getComponent<FreezeEffect>();
    // The frost has to be visible first, or the zero alpha expected after the bomb would prove
    // nothing.
    ASSERT_GT(frost->freezeScreenSprites[0]->color.a, 0.5f);
    g.cutAt(ClassicGame::spot(2), paths::kTimedBomb);
    EXPECT_FALSE(active(g.tc->freezyCanvas));
    EXPECT_EQ(frost->freezeScreenSprites[0]->color.a, 0.0f) << "the frost goes with the banner";
    EXPECT_EQ(frost->freezeScreenSprites[1]->color.a, 0.0f);
    EXPECT_FALSE(g.clock->stop);
    // The return to full speed is timed from the bomb and not from the start of the freeze.
    const double hit = g.now();
    g.runTo(hit + 1.0 + kF2);
    EXPECT_EQ(g.world().timeScale(), 1.0f);
    EXPECT_TRUE(timeController::isFreezy) << "cleared by its own routine only";
}

TEST(TimedFreeze, TheGameEndingDuringTheSlowDownRestoresFullSpeedAndClearsTheFrost) {
    TimedGame g(3);
    g.begin();
    const double t0 = g.cutAt(ClassicGame::spot(0), paths::kFreezer);
    g.runTo(t0 + 1.5);
    auto* frost = g.tc->freezyCanvas->getComponent<FreezeEffect>();
    ASSERT_EQ(g.world().timeScale(), 0.5f);
    ASSERT_TRUE(active(frost->snowEffectObject));
    endByTime(g);
    // One more frame after the game is over, in which the effect can notice the end and restore
    // the speed and the screen.
    g.s.frame();
    EXPECT_EQ(g.world().timeScale(), 1.0f);
    EXPECT_FALSE(active(frost->snowEffectObject));
    EXPECT_FALSE(active(g.tc->freezyCanvas));
    EXPECT_FALSE(frost->freezeEffectIsOn);
}

// --- frenzy --------------------------------------------------------------------------------

TEST(TimedFrenzy, ReplacesTheLaunchersByTheStreamForEightAndAHalfSecondsThenBringsThemBack) {
    TimedGame g(2);
    g.begin();
    ASSERT_NE(g.world().find("bombSpawner(Clone)"), nullptr);
    const double t0 = g.cutAt(ClassicGame::spot(0), paths::kFrenzyObj);
    EXPECT_TRUE(timeController::isFrenzy);
    EXPECT_TRUE(active(g.tc->frenzyCanvas));
    EXPECT_FALSE(active(g.tc->fruitSpawnr));
    // The bomb launcher is removed from the world and a new one appears later, whereas the fruit
    // launcher is only switched off. They are therefore checked in different ways.
    EXPECT_EQ(g.world().find("bombSpawner(Clone)"), nullptr);
    g.runTo(t0 + 3.0);
    const int streamed = g.counter("thrown.frenzy");
    // At the slowest rate two launchers throw about ten fruit in 3 s, so six leaves room for a
    // late start.
    EXPECT_GE(streamed, 6) << "two launchers, one fruit every 0.3 to 0.6 s each";
    // A frenzy fruit scores like a regular one.
    int before = cutmanager::timerScore;
    g.cutAt(ClassicGame::spot(4), "Frenzy/Apple");
    EXPECT_EQ(cutmanager::timerScore, before + 1);
    g.runTo(t0 + 8.5 + kF2);
    EXPECT_FALSE(timeController::isFrenzy);
    EXPECT_FALSE(active(g.tc->frenzyCanvas));
    EXPECT_TRUE(active(g.tc->fruitSpawnr));
    EXPECT_NE(g.world().find("bombSpawner(Clone)"), nullptr);
    // Taken after the bonus has ended; two more seconds without a change show that nothing is
    // still throwing.
    const int after = g.counter("thrown.frenzy");
    g.runFor(2.0);
    EXPECT_EQ(g.counter("thrown.frenzy"), after) << "the stream stops with the banner";
}

TEST(TimedFrenzy, ABombEndsItAtOnceAndTheGameEndingStopsTheStream) {
    {
        // This game has a block of its own so that it is torn down before the second one is built,
        // because the scores and the bonus flags are static and shared between them.
        TimedGame g(2);
        g.begin();
        g.cutAt(ClassicGame::spot(0), paths::kFrenzyObj);
        g.runFor(1.0);
        g.cutAt(ClassicGame::spot(2), paths::kTimedBomb);
        EXPECT_FALSE(active(g.tc->frenzyCanvas));
        EXPECT_TRUE(active(g.tc->fruitSpawnr));
        // The fruit launcher is back at once, but the bomb launcher is looked for a frame later.
        g.s.frame();
        EXPECT_NE(g.world().find("bombSpawner(Clone)"), nullptr);
    }
    TimedGame g(3);
    g.begin();
    g.cutAt(ClassicGame::spot(0), paths::kFrenzyObj);
    g.runFor(1.0);
    endByTime(g);
    g.s.frame();
    const int thrown = g.counter("thrown.frenzy");
    g.runFor(3.0);
    EXPECT_EQ(g.counter("thrown.frenzy"), thrown);
    EXPECT_FALSE(active(g.tc->frenzyCanvas));
}

// --- banners -------------------------------------------------------------------------------

// Two bonuses at once: the second banner's label comes to rest beside the first one's.
TEST(TimedBanners, ASecondBonusBannerSlidesInBesideTheFirst) {
    TimedGame g(2);
    g.begin();
    g.cutAt(ClassicGame::spot(0), paths::kFrenzyObj);
    const double t0 = g.cutAt(ClassicGame::spot(2), paths::kFreezer);
    g.runTo(t0 + 2.0);
    ASSERT_TRUE(active(g.tc->frenzyCanvas));
    ASSERT_TRUE(active(g.tc->freezyCanvas));
    // The list keeps the banners in the order in which they started, and a banner that finds
    // another one there goes to the side instead of the middle.
    ASSERT_EQ(g.tc->labels.size(), 2u);
    EXPECT_EQ(g.tc->labels[0].get(), g.tc->frenzyCanvas.get());
    mv::GameObject* frenzyLabel = g.tc->frenzyCanvas->transform().child(0);
    mv::GameObject* freezeLabel = g.tc->freezyCanvas->transform().child(0);
    EXPECT_EQ(frenzyLabel->transform().localPosition().x, 0.0f);
    EXPECT_EQ(freezeLabel->transform().localPosition().x, LabelMover::kSideX);
    EXPECT_LT(freezeLabel->transform().localPosition().y, LabelMover::kStartHeight)
        << "it has slid in";
    // A bomb empties the list: the next banner takes the middle again.
    g.cutAt(ClassicGame::spot(4), paths::kTimedBomb);
    EXPECT_TRUE(g.tc->labels.empty());
    // With the list emptied by the bomb, the third bonus is placed as if it were the first, at x =
    // 0.
    g.cutAt(ClassicGame::spot(5), paths::kDoubleFruit);
    mv::GameObject* doubleLabel = g.tc->doubleCanvas->transform().child(0);
    EXPECT_EQ(doubleLabel->transform().localPosition().x, 0.0f);
}

// Leaving a game through the pause screen during a freeze: the retried game throws and cuts
// its freeze fruit as usual, at full speed.
TEST(TimedFreeze, ARetryDuringAFreezeStartsTheNextGameWithNoBonusRunning) {
    TimedGame g(2);
    g.begin();
    const double t0 = g.cutAt(ClassicGame::spot(0), paths::kFreezer);
    g.runTo(t0 + 1.5);
    ASSERT_TRUE(timeController::isFreezy);
    UIManager* ui = g.ui();
    ui->pause();
    g.s.frame();
    ui->Retry();
    g.s.frame();
    // The old clock belonged to the game just left, so the handle is cleared before the next one
    // begins.
    g.clock = nullptr;
    g.begin();
    // The flag is static and outlives the scene, so it has to be reset for the new game. Left set,
    // it would have the new freeze fruit removed as a second one.
    EXPECT_FALSE(timeController::isFreezy);
    EXPECT_EQ(g.world().timeScale(), 1.0f);
    mv::Ref<mv::GameObject> fruit = g.place(paths::kFreezer, ClassicGame::spot(1));
    g.s.frame();
    EXPECT_TRUE(fruit) << "not taken for a second freeze fruit";
}
