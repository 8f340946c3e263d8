// Every static of the game reads as at process start in the next world, whichever class keeps
// it: each class's reset must be registered and linked.

#include "ads/AdsCotroller.h"
#include "audio/soundManager.h"
#include "blade/Controller.h"
#include "blade/timeController.h"
#include "effects/FreezeEffect.h"
#include "rules/downCol.h"
#include "screens/cutmanager.h"
#include "spawn/bombss.h"
#include "spawn/singleBomb.h"
#include "spawn/singleDBObj.h"
#include "spawn/singleFreezerObj.h"
#include "spawn/singleFrenzyObj.h"
#include "spawn/singleObj.h"
#include "state/globalValue.h"
#include "state/modes.h"
#include "state/names.h"
#include "support/TestWorld.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Checks that nothing static leaks from one world into the next. For plain flags and counters, a
// table pairs a change with a test for the starting value: the change is made in one world, that
// world is destroyed, and the value is read in a new one. For single-instance references, worlds
// are run until their objects have registered, and the references must then be empty in the world
// that follows.
struct StaticCase {
    const char* name;
    std::function<void()> change;
    std::function<bool()> fresh;
};

// One template serves the reference of every guard class, whatever type it points to.
template <class T> bool unset(const mv::Ref<T>& r) {
    return !r;
}

// Each change must write something other than the starting value, which is why isMusic and
// isVibrate are set to false while the other flags are set to true. The lambdas capture nothing
// and run only inside the test, so building this table before main() touches none of the statics.
const StaticCase kStatics[] = {
    {"gameIsOver", [] { globalValue::gameIsOver = true; }, [] { return !globalValue::gameIsOver; }},
    {"trailStopper", [] { globalValue::trailStopper = true; },
     [] { return !globalValue::trailStopper; }},
    {"isMusic", [] { globalValue::isMusic = false; }, [] { return globalValue::isMusic; }},
    {"isVibrate", [] { globalValue::isVibrate = false; }, [] { return globalValue::isVibrate; }},
    {"Score", [] { cutmanager::Score = 7; }, [] { return cutmanager::Score == 0; }},
    {"timerScore", [] { cutmanager::timerScore = 7; }, [] { return cutmanager::timerScore == 0; }},
    {"relaxScore", [] { cutmanager::relaxScore = 7; }, [] { return cutmanager::relaxScore == 0; }},
    {"Controller::hitDetect", [] { Controller::hitDetect = true; },
     [] { return !Controller::hitDetect; }},
    {"rayDetect", [] { Controller::rayDetect = true; }, [] { return !Controller::rayDetect; }},
    {"dbClassicIsEnable", [] { Controller::dbClassicIsEnable = true; },
     [] { return !Controller::dbClassicIsEnable; }},
    {"timeController::hitDetect", [] { timeController::hitDetect = true; },
     [] { return !timeController::hitDetect; }},
    {"TimerRayDetect", [] { timeController::TimerRayDetect = true; },
     [] { return !timeController::TimerRayDetect; }},
    {"relaxRayDetect", [] { timeController::relaxRayDetect = true; },
     [] { return !timeController::relaxRayDetect; }},
    {"dbIsEnable", [] { timeController::dbIsEnable = true; },
     [] { return !timeController::dbIsEnable; }},
    {"isFreezy", [] { timeController::isFreezy = true; }, [] { return !timeController::isFreezy; }},
    {"isFrenzy", [] { timeController::isFrenzy = true; }, [] { return !timeController::isFrenzy; }},
    {"isDouble", [] { timeController::isDouble = true; }, [] { return !timeController::isDouble; }},
    {"invokeCancel", [] { downCol::invokeCancel = true; }, [] { return !downCol::invokeCancel; }},
};

} // namespace

TEST(Statics, EveryFlagAndCounterChangedInOneWorldReadsFreshInTheNext) {
    for (const StaticCase& c : kStatics) {
        SCOPED_TRACE(c.name);
        {
            // The inner scope destroys this world before the next one is built, so that two worlds
            // never share the statics. Each case has its own pair of worlds, which ties a failure
            // to one static.
            TestWorld first(content::registry(), 2);
            first.frames(2);
            c.change();
            // Without this, a change that wrote the starting value would pass below without
            // testing anything.
            ASSERT_FALSE(c.fresh()) << "the case must change its static";
        }
        TestWorld next(content::registry(), 2);
        // No frame has run in the new world yet, so this reads what its construction leaves and
        // not what the game sets later.
        EXPECT_TRUE(c.fresh());
    }
}

// The single-instance references point into the world they were registered in; the next world
// starts with none, so its own objects register rather than removing themselves.
TEST(Statics, SingleInstanceReferencesAreEmptyInTheNextWorld) {
    {
        TestWorld first(content::registry(), 1);
        first.frames(2);
        first.w().create(paths::kDoubleFruit, {0.0f, 0.0f, 20.0f});
        first.w().create(paths::kClassicBomb, {2.0f, 0.0f, 20.0f});
        // Gives the new objects frames in which to register themselves as the single instance.
        first.frames(2);
        // The references must be set at this point, or finding them empty later would prove
        // nothing.
        ASSERT_TRUE(soundManager::instance);
        ASSERT_TRUE(singleDBObj::instance);
    }
    {
        // The timed modes' guards and the frost overlay.
        TestWorld first(content::registry(), 2);
        first.frames(2);
        first.w().create(paths::kFreezer, {0.0f, 0.0f, 20.0f});
        first.w().create(paths::kFrenzyObj, {2.0f, 0.0f, 20.0f});
        // The overlay is looked up by its component and then switched on, so that it registers
        // along with the two fruits in the frames that follow.
        mv::GameObject* frost = nullptr;
        first.w().forEachObject([&](mv::GameObject& o) {
            if (o.getComponent<FreezeEffect>()) frost = &o;
        });
        ASSERT_NE(frost, nullptr);
        frost->setActive(true);
        first.frames(2);
        ASSERT_TRUE(singleFreezerObj::instance);
        ASSERT_TRUE(singleFrenzyObj::instance);
        ASSERT_TRUE(FreezeEffect::instance);
    }
    // Nothing is stepped here, because the scene's own objects, such as the sound manager, would
    // register within a frame or two and fill the references again.
    TestWorld next(content::registry(), 1);
    EXPECT_TRUE(unset(singleFreezerObj::instance));
    EXPECT_TRUE(unset(singleFrenzyObj::instance));
    EXPECT_TRUE(unset(FreezeEffect::instance));
    EXPECT_TRUE(unset(soundManager::instance));
    EXPECT_TRUE(unset(singleDBObj::instance));
    EXPECT_TRUE(unset(singleObj::instance));
    EXPECT_TRUE(unset(singleBomb::instance));
    EXPECT_TRUE(unset(bombss::bss));
    // live() gives a plain pointer and not a reference object, so it is compared with nullptr
    // directly.
    EXPECT_EQ(AdsCotroller::live(), nullptr);
}
