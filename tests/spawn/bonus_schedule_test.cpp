// When the timed modes throw their bonus fruit, played through scenes 2 and 3 with no cut, and
// the guards that keep each kind single, out of a running bonus and out of the last six
// seconds.

#include "blade/timeController.h"
#include "spawn/singleDBObj.h"
#include "spawn/singleFreezerObj.h"
#include "spawn/singleFrenzyObj.h"
#include "state/globalValue.h"
#include "state/names.h"
#include "support/TimedGame.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Plays the timed scenes through TimedGame and watches when bonus fruit is thrown and which of it
// survives its guards. The schedule tests compare the "thrown." counters with the expected
// timeline, either frame by frame until the game is over or at chosen moments of play. The guard
// tests first bring about a situation through the clock, a static flag or another fruit, then
// place a fruit and look after one frame whether it still exists. A new TimedGame is made for each
// case, because the flags are static and shared.
struct Throw {
    double at; // seconds of play
    std::string kind;
    bool operator==(const Throw&) const = default;
};

// Throws counted frame by frame until the game is over.
std::vector<Throw> playWithoutCutting(TimedGame& g) {
    std::vector<Throw> out;
    // Throws within one frame are listed in this order. Scene 3 expects its freezer before the
    // frenzyObj at 20 s, so the freezer has to come in an earlier frame.
    const char* kinds[] = {"2x", "frenzyObj", "freezer"};
    while (!globalValue::gameIsOver) {
        // A throw is seen as a rise of its counter across one frame. A rise from 1 to 3 would give
        // two entries with the same time.
        int before[3];
        for (int i = 0; i < 3; ++i)
            before[i] = g.counter((std::string("thrown.") + kinds[i]).c_str());
        g.s.frame();
        for (int i = 0; i < 3; ++i)
            for (int n = g.counter((std::string("thrown.") + kinds[i]).c_str()); n > before[i]; --n)
                out.push_back({g.played(), kinds[i]});
    }
    return out;
}

struct ScheduleCase {
    int scene;
    std::vector<Throw> expected; // the order of a game without cuts and without pauses
};

} // namespace

TEST(BonusSchedule, EachModeThrowsItsBonusFruitInTheOrderOfItsTimeline) {
    const ScheduleCase cases[] = {
        {2,
         {{12, "2x"},
          {20, "freezer"},
          {25, "frenzyObj"},
          {35, "freezer"},
          {39, "frenzyObj"},
          {50, "freezer"}}},
        {3,
         {{12, "2x"},
          {20, "freezer"}, // "01 : 40" shows from 19.5 s
          {20, "frenzyObj"},
          {34, "frenzyObj"},
          {50, "freezer"},
          {80, "freezer"},
          {95, "freezer"},
          {110, "freezer"}}},
    };
    for (const ScheduleCase& c : cases) {
        SCOPED_TRACE(c.scene);
        TimedGame g(c.scene);
        g.begin(false); // the real launchers and schedules
        std::vector<Throw> seen = playWithoutCutting(g);
        // Stops here on a different count, since the loop below indexes both lists together.
        ASSERT_EQ(seen.size(), c.expected.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].kind, c.expected[i].kind);
            // The allowance covers a reading that shows half a second early, such as the freezer
            // listed at 20 that is due from 19.5 s, with a little left for the frame step.
            EXPECT_NEAR(seen[i].at, c.expected[i].at, 0.55);
        }
        EXPECT_EQ(g.tc->frenzyCount, 2) << "the third scheduled call throws nothing";
    }
}

// --- guards --------------------------------------------------------------------------------

struct GuardCase {
    // The situation is set up by "before" ahead of placing the fruit, and "stays" is whether the
    // fruit still exists one frame later.
    const char* name;
    const char* path;
    std::function<void(TimedGame&)> before;
    bool stays;
};

TEST(BonusGuards, ABonusFruitRemovesItselfWhenItsKindFliesItsBonusRunsOrTimeIsAlmostUp) {
    // Sets the time left a little above a whole second, so that 6.2 reads as 00 : 06, and runs two
    // frames so that the new reading is in place before the fruit. The value is captured by copy,
    // because the returned lambda outlives this call.
    auto readsSeconds = [](float left) {
        return [left](TimedGame& g) {
            g.clock->timeLeft = left;
            g.s.frame();
            g.s.frame();
        };
    };
    auto another = [](const char* path) {
        return [path](TimedGame& g) {
            g.place(path, ClassicGame::spot(5));
            g.s.frame();
            g.s.frame(); // registered
        };
    };
    // The freezer rows mark the edge of the last seconds: it goes at 00 : 06 and stays at 00 : 07.
    // They also show that a frenzy does not remove a freezer, while a freeze does.
    const GuardCase cases[] = {
        {"freezer, nothing in the way", paths::kFreezer, [](TimedGame&) {}, true},
        {"freezer at 00 : 06", paths::kFreezer, readsSeconds(6.2f), false},
        {"freezer at 00 : 01", paths::kFreezer, readsSeconds(1.2f), false},
        {"freezer at 00 : 07", paths::kFreezer, readsSeconds(7.2f), true},
        {"freezer during a freeze", paths::kFreezer,
         [](TimedGame&) { timeController::isFreezy = true; }, false},
        {"freezer while another flies", paths::kFreezer, another(paths::kFreezer), false},
        {"freezer during a frenzy", paths::kFreezer,
         [](TimedGame&) { timeController::isFrenzy = true; }, true},
        {"frenzy fruit at 00 : 03", paths::kFrenzyObj, readsSeconds(3.2f), false},
        {"frenzy fruit during a frenzy", paths::kFrenzyObj,
         [](TimedGame&) { timeController::isFrenzy = true; }, false},
        {"frenzy fruit while another flies", paths::kFrenzyObj, another(paths::kFrenzyObj), false},
        {"double fruit at 00 : 05", paths::kDoubleFruit, readsSeconds(5.2f), false},
        {"double fruit during a double score", paths::kDoubleFruit,
         [](TimedGame&) { timeController::isDouble = true; }, false},
        {"double fruit while Classic's bonus flag is left set", paths::kDoubleFruit,
         [](TimedGame&) { Controller::dbClassicIsEnable = true; }, false},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        TimedGame g(2);
        g.begin();
        c.before(g);
        // The reference turns false once its object is destroyed, which is how the removal is
        // seen.
        mv::Ref<mv::GameObject> fruit = g.place(c.path, ClassicGame::spot(1));
        g.s.frame();
        EXPECT_EQ(static_cast<bool>(fruit), c.stays);
    }
}

// Unlike the cases where another fruit flies, no frame runs between the two placements, so neither
// finds the other already registered.
TEST(BonusGuards, TwoOfAKindCreatedInOneFrameBothStay) {
    TimedGame g(3);
    g.begin();
    mv::Ref<mv::GameObject> a = g.place(paths::kFreezer, ClassicGame::spot(1));
    mv::Ref<mv::GameObject> b = g.place(paths::kFreezer, ClassicGame::spot(2));
    g.s.frame();
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
}

// A freeze fruit due while the countdown is halted by a freeze is not thrown; the others are.
TEST(BonusSchedule, TheFreezeReadingsWaitForAHaltedCountdownTheOtherSourcesDoNot) {
    TimedGame g(2);
    g.begin(false);
    // Stops a second short of the first bonus at 12 s, so that nothing has been thrown when the
    // countdown is halted.
    g.runTo(g.start + 11.0);
    g.clock->stop = true; // as a freeze would, for as long as the test likes
    // By 30 s of play the timeline has passed the 2x at 12, the freezer at 20 and the frenzyObj at
    // 25, and only the freezer is missing.
    g.runTo(g.start + 30.0);
    EXPECT_EQ(g.counter("thrown.freezer"), 0);
    EXPECT_EQ(g.counter("thrown.2x"), 1);
    EXPECT_EQ(g.counter("thrown.frenzyObj"), 1);
}
