// The Scheduler's routines and scheduled calls: one due order across the clocks, nothing
// requested in a frame runs in that frame, cancellation inside the timer phase, cancellation by
// component, routine ids that stay unique when their records are reused, and records that move
// as the slot maps grow under a running routine or call. Then the slot map itself, and the
// invariant checks of the Debug and sanitizer builds.

#include "backends/bullet/bullet_physics.h"
#include "engine/check.h"
#include "engine/slot_map.h"
#include "engine/world.h"

#include <gtest/gtest.h>

namespace {

using mv::World;

std::vector<std::string> gOrder;

class Clock : public mv::Component {
  public:
    Clock() {
        method("a", &Clock::a);
        method("b", &Clock::b);
        method("c", &Clock::c);
    }
    void a() {
        gOrder.push_back(name + ".a");
        if (cancelOnA) cancelScheduled(*cancelOnA);
        if (rescheduleOnA) {
            schedule("c", 0.0);
            startRoutine(after(mv::seconds(0.0), "late"));
        }
    }
    void b() { gOrder.push_back(name + ".b"); }
    void c() { gOrder.push_back(name + ".c"); }
    mv::Routine after(mv::Wait w, std::string tag) {
        co_await w;
        gOrder.push_back(name + "." + tag);
    }
    mv::Routine stopper(uint64_t victim) {
        co_await mv::nextFrame();
        stopRoutine(victim);
        gOrder.push_back(name + ".stopped");
    }
    std::string name = "k";
    std::optional<std::string> cancelOnA;
    bool rescheduleOnA = false;
};

struct SchedulerTest : ::testing::Test {
    std::unique_ptr<World> world;
    mv::InputState input;
    void SetUp() override {
        gOrder.clear();
        mv::WorldDesc d;
        d.physics = mv::makeBulletPhysics();
        world = std::make_unique<World>(std::move(d));
    }
    Clock* clock(const std::string& name) {
        auto* k = world->createObject(name)->addComponent<Clock>();
        k->name = name;
        return k;
    }
    void frame(double dt = 1.0 / 60.0) { world->step(dt, input); }
};

TEST_F(SchedulerTest, DueTimersRunByDueTimeAcrossClocksTiesInRequestOrder) {
    Clock* k = clock("k");
    Clock* j = clock("j");
    k->startRoutine(k->after(mv::seconds(0.3), "scaled0.3"));
    j->schedule("b", 0.2);
    k->schedule("a", 0.1);
    k->startRoutine(k->after(mv::realtimeSeconds(0.2), "real0.2"));
    j->schedule("a", 0.2);
    k->startRoutine(k->after(mv::nextFrame(), "next"));
    k->startRoutine(k->after(mv::seconds(0.5), "scaled0.5"));
    frame(1.0 / 3.0); // the longest frame: everything up to 0.33 s falls due in it
    EXPECT_EQ(gOrder, (std::vector<std::string>{"k.next", "k.a", "j.b", "k.real0.2", "j.a",
                                                "k.scaled0.3"}));
    gOrder.clear();
    frame(1.0 / 3.0);
    EXPECT_EQ(gOrder, (std::vector<std::string>{"k.scaled0.5"}));
}

TEST_F(SchedulerTest, WhatATimerRequestsRunsInALaterFrame) {
    Clock* k = clock("k");
    k->rescheduleOnA = true;
    k->schedule("a", 0.0);
    frame();
    EXPECT_EQ(gOrder, (std::vector<std::string>{"k.a"}));
    frame();
    EXPECT_EQ(gOrder, (std::vector<std::string>{"k.a", "k.c", "k.late"}));
    // Requested before the timer phase of a frame (in its update, or before the first frame):
    // not in that frame either.
    gOrder.clear();
    k->schedule("b", 0.0);
    EXPECT_TRUE(k->isScheduled("b"));
    frame();
    EXPECT_EQ(gOrder, (std::vector<std::string>{"k.b"}));
    EXPECT_FALSE(k->isScheduled("b"));
}

TEST_F(SchedulerTest, ACallCancelledByAnEarlierOneInTheSameFrameDoesNotRun) {
    struct Case {
        std::string cancel;
        std::vector<std::string> expect;
    };
    const Case cases[] = {
        {"b", {"k.a", "j.b"}},        // its own later call goes, the other component's stays
        {"a", {"k.a", "k.b", "j.b"}}, // a repeating call cancelling itself still runs this once
    };
    for (const Case& c : cases) {
        SetUp();
        Clock* k = clock("k");
        Clock* j = clock("j");
        k->cancelOnA = c.cancel;
        k->scheduleRepeating("a", 0.1, 1.0);
        k->schedule("b", 0.2);
        j->schedule("b", 0.3);
        for (int i = 0; i < 3; ++i) // 1 s: the repeat at 1.1 s is not due yet
            frame(1.0 / 3.0);
        EXPECT_EQ(gOrder, c.expect) << "cancelling " << c.cancel;
        EXPECT_FALSE(k->isScheduled("a") && c.cancel == "a");
    }
}

TEST_F(SchedulerTest, CancellingOrRemovingOneComponentLeavesTheOthersCalls) {
    std::vector<Clock*> clocks;
    for (int i = 0; i < 50; ++i) {
        Clock* k = clock("k" + std::to_string(i));
        k->scheduleRepeating("a", 0.05, 0.05);
        k->schedule("b", 0.1);
        k->schedule("c", 0.1);
        clocks.push_back(k);
    }
    clocks[10]->cancelScheduled();
    clocks[11]->cancelScheduled("b");
    world->destroy(&clocks[12]->gameObject());
    frame(); // removed at the end of this frame, before any call is due
    EXPECT_FALSE(clocks[10]->isScheduled("a"));
    EXPECT_FALSE(clocks[11]->isScheduled("b"));
    EXPECT_TRUE(clocks[11]->isScheduled("a"));
    EXPECT_TRUE(clocks[11]->isScheduled("c"));
    for (int i = 0; i < 7; ++i)
        frame();
    auto ran = [&](const std::string& what) {
        return std::count(gOrder.begin(), gOrder.end(), what);
    };
    EXPECT_EQ(ran("k10.a") + ran("k10.b") + ran("k10.c"), 0);
    EXPECT_EQ(ran("k11.b"), 0);
    EXPECT_EQ(ran("k11.c"), 1);
    EXPECT_EQ(ran("k12.a") + ran("k12.b") + ran("k12.c"), 0);
    EXPECT_EQ(ran("k13.b"), 1);
    EXPECT_EQ(ran("k13.a"), 2); // 0.05 and 0.1 s in 0.133 s of frames
    EXPECT_EQ(ran("k49.c"), 1);
}

TEST_F(SchedulerTest, AStaleRoutineIdStopsNothingOnceItsRecordIsReused) {
    Clock* k = clock("k");
    uint64_t first = k->startRoutine(k->after(mv::nextFrame(), "first"));
    frame(); // "first" finishes; its record is free
    uint64_t second = k->startRoutine(k->after(mv::seconds(0.1), "second"));
    EXPECT_NE(first, second);
    k->stopRoutine(first);
    EXPECT_EQ(k->runningRoutines(), 1u);
    // One routine stops another that is due in the same frame, after it.
    uint64_t third = k->startRoutine(k->after(mv::seconds(0.05), "third"));
    k->startRoutine(k->stopper(third));
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(gOrder, (std::vector<std::string>{"k.first", "k.stopped", "k.second"}));
    EXPECT_EQ(k->runningRoutines(), 0u);
}

// Starts routines and schedules calls from inside its own, far past the room the scheduler
// starts with, and then goes on with its own.
class Crowd : public mv::Component {
  public:
    Crowd() {
        method("burst", &Crowd::burst);
        method("tick", &Crowd::tick);
    }
    mv::Routine waiter() {
        co_await mv::seconds(0.5);
        ++finished;
    }
    mv::Routine leader() {
        for (int i = 0; i < 3000; ++i)
            startRoutine(waiter());
        co_await mv::nextFrame();
        ++leaderSteps;
        co_await mv::seconds(0.1);
        ++leaderSteps;
    }
    void burst() {
        for (int i = 0; i < 5000; ++i)
            schedule("tick", 0.2);
        ++bursts;
    }
    void tick() { ++ticks; }
    int finished = 0, leaderSteps = 0, bursts = 0, ticks = 0;
};

TEST_F(SchedulerTest, ARoutineOrCallThatMakesThousandsMoreGoesOnWithItsOwn) {
    auto* crowd = world->createObject("crowd")->addComponent<Crowd>();
    const uint64_t leader = crowd->startRoutine(crowd->leader());
    crowd->scheduleRepeating("burst", 0.0, 10.0);
    EXPECT_EQ(crowd->runningRoutines(), 3001u);
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_EQ(crowd->leaderSteps, 2);
    EXPECT_EQ(crowd->finished, 3000);
    EXPECT_EQ(crowd->bursts, 1);
    EXPECT_EQ(crowd->ticks, 5000);
    EXPECT_TRUE(crowd->isScheduled("burst")) << "the repeating call kept its place";
    EXPECT_EQ(crowd->runningRoutines(), 0u);
    // The leader's id names nothing now, even with its slot handed out again.
    const uint64_t next = crowd->startRoutine(crowd->waiter());
    EXPECT_NE(next, leader);
    crowd->stopRoutine(leader);
    EXPECT_EQ(crowd->runningRoutines(), 1u);
}

TEST(SlotMap, AGenerationNamesOneUseOfASlotAndFreedSlotsComeBackLastFreedFirst) {
    mv::SlotMap<int> map;
    const uint32_t a = map.acquire();
    const uint32_t b = map.acquire();
    map[a] = 1;
    map[b] = 2;
    const uint32_t firstA = map.generation(a);
    ASSERT_NE(map.find(a, firstA), nullptr);
    EXPECT_EQ(*map.find(a, firstA), 1);
    map.release(a);
    map.release(b);
    EXPECT_EQ(map.find(a, firstA), nullptr);
    EXPECT_EQ(map.acquire(), b);
    EXPECT_EQ(map.acquire(), a);
    EXPECT_NE(map.generation(a), firstA);
    EXPECT_EQ(map.find(a, firstA), nullptr) << "the old id stays stale once the slot is reused";
    EXPECT_NE(map.find(a, map.generation(a)), nullptr);
    EXPECT_EQ(map.find(7, 1), nullptr);
    EXPECT_EQ(map.size(), 2u);
}

TEST(Checks, ABrokenInvariantStopsTheChecksBuildsAndCostsNothingInRelease) {
    int evaluated = 0;
    auto broken = [&evaluated] {
        ++evaluated;
        return false;
    };
#if MERVOLA_CHECKS
    EXPECT_DEATH(MV_ASSERT(broken(), "a broken invariant"), "invariant broken: a broken invariant");
    mv::SlotMap<int> map;
    const uint32_t slot = map.acquire();
    map.release(slot);
    EXPECT_DEATH(map.release(slot), "releasing a slot twice");
    EXPECT_DEATH(map[5] = 1, "slot index out of range");
#else
    MV_ASSERT(broken(), "not even evaluated");
    EXPECT_EQ(evaluated, 0);
#endif
}

} // namespace
