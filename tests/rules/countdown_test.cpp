// The countdown of the timed modes, driven through the real scenes 2 and 3: its readings, the
// freeze fruit it throws at five of them, the last six seconds, halts, the time up with its
// chain (label, results screen, ads counter, best marker) and the leaderboard row.

#include "art/sound_bank.h"
#include "engine/ad_sdk.h"
#include "engine/game_services.h"
#include "engine/render.h"
#include "screens/UIManager.h"
#include "screens/cutmanager.h"
#include "state/globalValue.h"
#include "state/modes.h"
#include "state/names.h"
#include "support/TimedGame.h"
#include "support/scratch_files.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr double kFrame = 1.0 / 60.0;

bool active(const mv::Ref<mv::GameObject>& o) {
    return o && o->activeInHierarchy();
}

struct CountdownCase {
    int scene;
    float length;               // seconds
    const char* firstRunning;   // the reading in the first frame of play
    std::vector<double> freeze; // seconds of play at which a freeze fruit is thrown
};

const CountdownCase kCountdowns[] = {
    {2, 60.0f, "00 : 59", {20.0, 35.0, 50.0}},
    {3, 120.0f, "01 : 59", {20.0, 50.0, 80.0, 95.0, 110.0}},
};

} // namespace

TEST(Countdown, ReadsDownThrowsFreezeFruitAtItsReadingsAndEndsTheGameOnceAtTimeUp) {
    for (const CountdownCase& m : kCountdowns) {
        SCOPED_TRACE(m.scene);
        TimedGame g(m.scene);
        g.begin();
        EXPECT_EQ(g.clock->text->text, m.firstRunning);
        std::vector<double> thrown;
        double endedAt = -1.0;
        while (g.played() < m.length + 12.0) {
            int before = g.counter("thrown.freezer");
            bool over = globalValue::gameIsOver;
            g.s.frame();
            if (g.counter("thrown.freezer") > before) thrown.push_back(g.played());
            if (!over && globalValue::gameIsOver) endedAt = g.played();
            // Never negative, always "MM : SS".
            ASSERT_EQ(g.clock->text->text.size(), 7u);
            ASSERT_NE(g.clock->text->text[0], '-');
        }
        ASSERT_EQ(thrown.size(), m.freeze.size());
        for (size_t i = 0; i < thrown.size(); ++i)
            EXPECT_NEAR(thrown[i], m.freeze[i], 0.55) << "freeze fruit " << i;
        EXPECT_NEAR(endedAt, m.length, 2 * kFrame);
        EXPECT_EQ(g.counter("endings.time"), 1) << "time up happens once";
        EXPECT_TRUE(g.clock->stop);
        EXPECT_EQ(g.clock->text->text, "00 : 00");
        EXPECT_TRUE(downCol::invokeCancel);
        EXPECT_TRUE(globalValue::trailStopper);
    }
}

TEST(Countdown, TimeUpShowsTheLabelAfterOneAndAHalfSecondsAndTheResultsTwoSecondsLater) {
    TimedGame g(2);
    g.begin();
    g.clock->timeLeft = 1.0f;
    while (!globalValue::gameIsOver)
        g.s.frame();
    const double t = g.now();
    EXPECT_EQ(g.plays(mv::clips::kTimeUp), 1);
    g.runTo(t + 1.5 - ClassicGame::kFrames2);
    EXPECT_FALSE(active(g.clock->overLable));
    g.runTo(t + 1.5 + ClassicGame::kFrames2);
    EXPECT_TRUE(active(g.clock->overLable));
    EXPECT_FALSE(active(g.clock->overCanvas));
    EXPECT_EQ(g.world().getInt(keys::kTimeCounterAds), 0);
    g.runTo(t + 3.5 + ClassicGame::kFrames2);
    EXPECT_TRUE(active(g.clock->overCanvas));
    EXPECT_EQ(g.world().getInt(keys::kTimeCounterAds), 1) << "counted once per game";
    g.runFor(1.0);
    EXPECT_TRUE(active(g.clock->ImageOfBest)) << "0 against no best ties it";
    EXPECT_EQ(g.count("leftCheer(Clone)"), 1);
    EXPECT_EQ(g.plays(mv::clips::kTimeUp), 1);
}

// The ads counter is shared by both timed modes; the marker is hidden below the best.
TEST(
    Countdown,
    TheAdsCounterRunsAcrossBothModesShowsTheInterstitialOnEvenCountsAndHidesTheMarkerBelowTheBest) {
    mv::test::ScratchDir dir;
    for (int scene : {2, 3}) {
        TimedGame g(scene, dir.file(""));
        g.begin();
        g.world().setInt(modeForScene(scene)->bestKey, 50);
        g.clock->ImageOfBest->setActive(true);
        g.clock->timeLeft = 0.5f;
        g.runFor(5.0);
        EXPECT_FALSE(active(g.clock->ImageOfBest)) << scene;
        // The interstitial comes after every second timed game, whichever the mode.
        EXPECT_EQ(g.s.ads().interstitial()->showing(), scene == 3) << scene;
    }
    TimedGame g(2, dir.file(""));
    EXPECT_EQ(g.world().getInt(keys::kTimeCounterAds), 2);
}

TEST(Countdown, LastSixSecondsPulseAndTickWhileMusicIsOnAndPausingPausesTheTick) {
    TimedGame g(2);
    g.begin();
    auto* pulse = g.clock->timeText->getComponent<mv::Animator>();
    auto* tick = g.clock->gameObject().getComponent<mv::AudioSource>();
    g.clock->timeLeft = 8.0f;
    g.runFor(1.9);
    EXPECT_EQ(pulse->triggerCount(triggers::kTimeAnim), 0);
    EXPECT_FALSE(tick->isPlaying());
    g.runFor(0.2);
    EXPECT_GT(pulse->triggerCount(triggers::kTimeAnim), 0);
    EXPECT_TRUE(tick->isPlaying());
    UIManager* ui = g.ui();
    ui->pause();
    g.s.frame();
    EXPECT_FALSE(tick->isPlaying());
    const float left = g.clock->timeLeft;
    g.runFor(2.0);
    EXPECT_EQ(g.clock->timeLeft, left) << "no game time passes on the pause screen";
    ui->Resume();
    g.s.frame();
    EXPECT_TRUE(tick->isPlaying());
    // Music off: the display still pulses, no tick.
    tick->pause();
    globalValue::isMusic = false;
    const int pulses = pulse->triggerCount(triggers::kTimeAnim);
    g.runFor(0.5);
    EXPECT_GT(pulse->triggerCount(triggers::kTimeAnim), pulses);
    EXPECT_FALSE(tick->isPlaying());
}

TEST(Countdown, AHaltedCountdownKeepsItsTimeAndThrowsAMissedReadingWhenItResumes) {
    TimedGame g(2);
    g.begin();
    g.clock->timeLeft = 40.2f; // the display reads "00 : 40" from the next frame
    g.clock->stop = true;
    g.runFor(3.0);
    EXPECT_FLOAT_EQ(g.clock->timeLeft, 40.2f);
    EXPECT_EQ(g.counter("thrown.freezer"), 0) << "no reading is acted on while halted";
    g.clock->stop = false;
    g.s.frame();
    g.s.frame();
    EXPECT_EQ(g.clock->text->text, "00 : 40");
    EXPECT_EQ(g.counter("thrown.freezer"), 1);
    g.runFor(0.6);
    EXPECT_EQ(g.counter("thrown.freezer"), 1) << "once per reading";
}

TEST(Countdown, AGameOverFromElsewhereStopsItForGood) {
    TimedGame g(3);
    g.begin();
    g.runFor(1.0);
    globalValue::gameIsOver = true;
    g.s.frame();
    const float left = g.clock->timeLeft;
    EXPECT_TRUE(g.clock->stop);
    g.runFor(2.0);
    EXPECT_EQ(g.clock->timeLeft, left);
    EXPECT_EQ(g.counter("endings.time"), 0);
}

// One leaderboard row per game, at time up, with the bonus gathered so far paid in.
TEST(Countdown, TheScoreGoesToTheLeaderboardOnceAtTimeUpWithTheRunningBonusPaid) {
    TimedGame g(2);
    g.begin();
    const std::string board = "leaderboard_mervola_arcade";
    g.cutAt(ClassicGame::spot(0));
    g.cutAt(ClassicGame::spot(1));
    g.s.gameServices().flush();
    EXPECT_TRUE(g.s.gameServices().best(board, 10).empty()) << "not per cut";
    g.cutAt(ClassicGame::spot(2), paths::kDoubleFruit);
    g.cutAt(ClassicGame::spot(3));
    ASSERT_EQ(g.tc->doubleInt, 2);
    g.clock->timeLeft = 0.5f;
    g.runFor(1.0);
    EXPECT_EQ(cutmanager::timerScore, 2 + 2);
    g.s.gameServices().flush();
    std::vector<mv::LeaderboardEntry> rows = g.s.gameServices().best(board, 10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].score, 4);
    g.runFor(8.0);
    EXPECT_EQ(cutmanager::timerScore, 4) << "the 6.5 s payment finds the banner gone";
    EXPECT_EQ(g.world().getInt(keys::kTimerScore), 4);
}

// The row is the game's peak, the score its stored best took: a bomb after the peak and a
// lower score at time up do not lower it.
TEST(Countdown, TheLeaderboardRowIsTheGamesPeakNotItsScoreAtTimeUp) {
    for (int scene : {2, 3}) {
        TimedGame g(scene);
        g.begin();
        const std::string board =
            scene == 2 ? "leaderboard_mervola_arcade" : "leaderboard_mervola_relax";
        for (int i = 0; i < 7; ++i)
            g.cutAt(ClassicGame::spot(i));
        g.cutAt(ClassicGame::spot(8), paths::kTimedBomb);
        g.cutAt(ClassicGame::spot(9));
        const int32_t live = scene == 2 ? cutmanager::timerScore : cutmanager::relaxScore;
        ASSERT_EQ(live, 1) << "7, then 0 after the bomb, then one more";
        g.clock->timeLeft = 0.5f;
        g.runFor(1.0);
        g.s.gameServices().flush();
        std::vector<mv::LeaderboardEntry> rows = g.s.gameServices().best(board, 10);
        ASSERT_EQ(rows.size(), 1u) << scene;
        EXPECT_EQ(rows[0].score, 7) << scene;
        EXPECT_EQ(g.world().getInt(scene == 2 ? keys::kTimerScore : keys::kRelaxScore), 7);
    }
}
