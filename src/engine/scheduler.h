#pragma once
// The Scheduler: the components' timed routines and scheduled calls, and the timers that wake
// them. The World owns one, tells it the time once a frame and runs its due timers in the
// frame's timer phase; components reach it through their own startRoutine / schedule calls.
//
// Every wait and every scheduled call is a timer. A timer requested in a frame never runs in
// that frame; due timers run in order of due time across the clocks (scaled, real, next frame),
// ties in order of request. Routines and timers are records in slot maps, so a routine's id is
// its slot with the slot's generation: an id whose routine ended finds nothing, even once its
// record is reused.

#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/slot_map.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace mv {

class Component;

class Scheduler {
  public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The time requests are measured from: the World sets it after its clock phase.
    void setClock(uint64_t frame, double time, double realtime) {
        frame_ = frame;
        time_ = time;
        realtime_ = realtime;
    }

    // --- timed routines ----------------------------------------------------------------------
    // Runs the body up to its first wait and returns the routine's id (0 for an empty routine).
    uint64_t start(Component* owner, Routine routine);
    // A stale or unknown id stops nothing. A routine stopped while it runs ends at its next wait.
    void stop(uint64_t id);
    void stopAllOf(Component* owner);
    // The routine waits on `clock` (Wait::await_suspend).
    void wait(uint64_t routine, WaitClock clock, double seconds);

    // --- scheduled calls ---------------------------------------------------------------------
    // False when the component registered no method of that name.
    bool call(Component* c, std::string_view name, double first, double every, bool repeat);
    void cancel(Component* c, std::optional<std::string_view> name);
    bool isScheduled(const Component* c, std::string_view name) const;

    // --- the timer phase ---------------------------------------------------------------------
    // Resumes and calls whatever falls due by the clock last set.
    void runDue();

    // Ends every routine still held without resuming it (the World going away).
    void clear();

  private:
    struct RoutineRecord {
        Routine::Handle handle;
        Component* owner = nullptr;
        int running = 0;     // resumes in progress (a routine can stop itself inside one)
        bool killed = false; // stopped while running: freed once its resumer returns
        uint32_t ownerPrev = kNoSlot, ownerNext = kNoSlot; // the owner's other routines
    };
    uint64_t routineId(uint32_t slot) const {
        return (uint64_t{routines_.generation(slot)} << 32) | slot; // generations start at 1
    }
    RoutineRecord* findRoutine(uint64_t id);
    void resume(uint64_t id);
    void freeRoutine(uint32_t slot);

    // A timer resumes a routine or calls a registered method of a component. Scheduled calls of
    // one component are linked through `ownerPrev`/`ownerNext`, so cancelling them walks that
    // component's only.
    struct Timer {
        double due = 0.0;
        double every = 0.0;
        uint64_t seq = 0;
        uint64_t frameRequested = 0;
        uint64_t routine = 0;  // resume this routine, or
        Ref<Component> target; // call method `method` of this component
        uint32_t method = 0;
        uint32_t ownerPrev = kNoSlot, ownerNext = kNoSlot;
        WaitClock clock = WaitClock::Scaled;
        bool repeat = false;
        bool dead = false; // cancelled or done: freed when its clock reaches it
    };
    struct TimerKey {
        double due;
        uint64_t seq;
        uint32_t slot;
    };
    static bool laterTimer(const TimerKey& a, const TimerKey& b);
    uint32_t newTimer(WaitClock clock, double due);
    void freeTimer(uint32_t slot);
    void queueTimer(uint32_t slot); // into the heap (or lane) of its clock
    void unlinkCall(uint32_t slot); // from its component's list

    uint64_t frame_ = 0;
    double time_ = 0.0, realtime_ = 0.0;

    SlotMap<RoutineRecord> routines_;
    SlotMap<Timer> timers_;
    uint64_t timerSeq_ = 0;
    // The live timers of each clock, by (due, seq): most waits join after every other one of
    // their clock (a routine a frame waiting the same time, say), and go to the back of a lane
    // in due order; the rest go into a min-heap. Timers requested in the current frame wait in
    // `pending_` and take their places at the next frame's timer phase.
    struct TimerLane {
        std::vector<TimerKey> keys; // in (due, seq) order from `head` on
        size_t head = 0;
    };
    std::vector<TimerKey> scaledHeap_, realHeap_;
    TimerLane scaledLane_, realLane_;
    std::vector<uint32_t> frameTimers_; // next-frame waits, in request order
    std::vector<uint32_t> pending_;     // requested since the last timer phase
    std::vector<TimerKey> due_;         // scratch of the timer phase
};

} // namespace mv
