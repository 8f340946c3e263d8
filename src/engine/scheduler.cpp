/*
 * Turns waits and scheduled calls into timer records and runs them in due order. wait() and call()
 * only put a timer in pending_; runDue() later moves it to its clock's queue, gathers what is due,
 * and resumes the routine or calls the method. Records may move when their map grows, so after
 * running outside code they are looked up again by slot. A running routine or a cancelled timer is
 * marked first and freed later, since a resumer or a queue still refers to it. setClock() has to
 * precede runDue() in each frame.
 */
#include "engine/scheduler.h"

#include "engine/check.h"
#include "engine/object.h"

#include <algorithm>

namespace mv {

namespace {
// Slack for rounding in due times, so that a timer a hair past the clock does not slip a whole
// frame.
constexpr double kEps = 1e-9;
} // namespace

Scheduler::Scheduler() {
    // Room for a busy scene's routines and timers from the start; the maps grow beyond it if
    // need be.
    routines_.reserve(512);
    timers_.reserve(2048);
    scaledHeap_.reserve(2048);
    realHeap_.reserve(2048);
    scaledLane_.keys.reserve(2048);
    realLane_.keys.reserve(2048);
    frameTimers_.reserve(256);
    pending_.reserve(1024);
    due_.reserve(1024);
}

Scheduler::~Scheduler() {
    clear();
}

void Scheduler::clear() {
    // Nulling each handle makes a second pass harmless, as when the destructor follows an explicit
    // clear(). The owners' lists are not updated here.
    for (uint32_t slot = 0; slot < routines_.size(); ++slot) {
        if (!routines_.live(slot)) continue;
        RoutineRecord& r = routines_[slot];
        MV_ASSERT(r.running == 0, "routines cleared while one runs");
        if (r.handle) r.handle.destroy();
        r.handle = {};
    }
}

// ---- Routines ---------------------------------------------------------------------------

Scheduler::RoutineRecord* Scheduler::findRoutine(uint64_t id) {
    // The low half is the slot and the high half its generation: slot 5 in generation 2 has the id
    // 2 * 2^32 + 5. Once the generation moves on, the old id finds nothing.
    RoutineRecord* r = routines_.find(static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32));
    MV_ASSERT(!r || r->owner, "a live routine record without its owner");
    return r;
}

// The record goes back to the map and leaves its owner's list.
void Scheduler::freeRoutine(uint32_t slot) {
    RoutineRecord& r = routines_[slot];
    MV_ASSERT(routines_.live(slot) && r.running == 0, "freeing a routine that runs or is free");
    // The coroutine must be suspended here, because destroying a frame that is executing is
    // undefined behaviour.
    r.handle.destroy();
    r.handle = {};
    Component* owner = r.owner;
    if (r.ownerPrev != kNoSlot) {
        routines_[r.ownerPrev].ownerNext = r.ownerNext;
    } else {
        MV_ASSERT(owner->routinesHead_ == slot, "a first routine not at its owner's head");
        owner->routinesHead_ = r.ownerNext;
    }
    if (r.ownerNext != kNoSlot) routines_[r.ownerNext].ownerPrev = r.ownerPrev;
    MV_ASSERT(owner->routineCount_ > 0, "routine count below zero");
    --owner->routineCount_;
    r.owner = nullptr;
    r.ownerPrev = r.ownerNext = kNoSlot;
    routines_.release(slot);
}

uint64_t Scheduler::start(Component* owner, Routine routine) {
    // The record owns the frame from here on, and the emptied Routine destroys nothing when it
    // goes out of scope.
    Routine::Handle h = routine.release();
    if (!h) return 0;
    const uint32_t slot = routines_.acquire();
    RoutineRecord& r = routines_[slot];
    r.handle = h;
    r.owner = owner;
    r.running = 0;
    r.killed = false;
    // At the head of the owner's list.
    r.ownerPrev = kNoSlot;
    r.ownerNext = owner->routinesHead_;
    if (owner->routinesHead_ != kNoSlot) routines_[owner->routinesHead_].ownerPrev = slot;
    owner->routinesHead_ = slot;
    ++owner->routineCount_;
    const uint64_t id = routineId(slot);
    // Filled in before the first resume, because the body's first wait reads both to find its way
    // back here.
    h.promise().scheduler = this;
    h.promise().id = id;
    // The body may finish inside this call, in which case the returned id is already stale.
    resume(id);
    return id;
}

void Scheduler::resume(uint64_t id) {
    RoutineRecord* r = findRoutine(id);
    if (!r || r->killed) return;
    const auto slot = static_cast<uint32_t>(id);
    // While the count is above zero, stop() only marks the record, so the frame survives until
    // control is back here.
    ++r->running;
    r->handle.resume();
    // The map may have grown while it ran; a running record is never freed.
    RoutineRecord& after = routines_[slot];
    MV_ASSERT(routines_.live(slot) && routineId(slot) == id, "a running routine's record went");
    --after.running;
    // Only the outermost resumer frees the routine, whether its body finished or it was stopped on
    // the way.
    if (after.running == 0 && (after.killed || after.handle.done())) freeRoutine(slot);
}

void Scheduler::stop(uint64_t id) {
    RoutineRecord* r = findRoutine(id);
    if (!r) return;
    if (r->running > 0) {
        r->killed = true; // finished once its body returns to the resumer
        return;
    }
    freeRoutine(static_cast<uint32_t>(id));
}

void Scheduler::stopAllOf(Component* owner) {
    // Stopping one unlinks it (or marks it, while it runs); the next is taken first.
    for (uint32_t slot = owner->routinesHead_; slot != kNoSlot;) {
        MV_ASSERT(routines_.live(slot) && routines_[slot].owner == owner,
                  "an owner's routine list names another's record");
        const uint64_t id = routineId(slot);
        slot = routines_[slot].ownerNext;
        stop(id);
    }
}

void Scheduler::wait(uint64_t routine, WaitClock clock, double seconds) {
    RoutineRecord* r = findRoutine(routine);
    MV_ASSERT(r && r->running > 0, "a routine waits that is not running");
    // With no timer made, the suspended coroutine returns to resume(), which sees the mark and
    // frees it.
    if (!r || r->killed) return; // its owner went away while it ran; it is finished by the caller
    const double now = clock == WaitClock::Real ? realtime_ : time_;
    // A negative wait counts as zero. A next-frame wait gets the current scaled time as its due,
    // which only serves to order it among the others.
    const uint32_t slot = newTimer(clock, now + std::max(0.0, seconds));
    timers_[slot].routine = routine;
    pending_.push_back(slot);
}

void Wait::await_suspend(Routine::Handle h) const {
    const Routine::promise_type& p = h.promise();
    MV_ASSERT(p.scheduler, "a routine awaits before it was started");
    p.scheduler->wait(p.id, clock, seconds);
}

// ---- Timers -----------------------------------------------------------------------------

// Min-heap order: the earliest due first, ties in order of request.
bool Scheduler::laterTimer(const TimerKey& a, const TimerKey& b) {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
}

uint32_t Scheduler::newTimer(WaitClock clock, double due) {
    const uint32_t slot = timers_.acquire();
    Timer& t = timers_[slot];
    t = Timer{};
    t.clock = clock;
    t.due = due;
    t.seq = ++timerSeq_;
    t.frameRequested = frame_;
    return slot;
}

void Scheduler::freeTimer(uint32_t slot) {
    Timer& t = timers_[slot];
    // Only a scheduled call that is not yet dead is still linked; a routine's timer never was, and
    // a dead call was unlinked when it was marked.
    if (t.routine == 0 && !t.dead) unlinkCall(slot);
    t.target = {};
    timers_.release(slot);
}

void Scheduler::queueTimer(uint32_t slot) {
    MV_ASSERT(timers_.live(slot), "queueing a free timer");
    const Timer& t = timers_[slot];
    if (t.clock == WaitClock::Frame) {
        frameTimers_.push_back(slot);
        return;
    }
    const TimerKey key{t.due, t.seq, slot};
    TimerLane& lane = t.clock == WaitClock::Real ? realLane_ : scaledLane_;
    // A lane ending at 5.0 accepts a newer key due at 5.0 or 6.0 at no sorting cost; one due at
    // 3.0 would break its order and goes to the heap. An empty lane takes any key.
    if (lane.head == lane.keys.size() || laterTimer(key, lane.keys.back())) {
        lane.keys.push_back(key);
        return;
    }
    auto& heap = t.clock == WaitClock::Real ? realHeap_ : scaledHeap_;
    heap.push_back(key);
    std::push_heap(heap.begin(), heap.end(), laterTimer);
}

void Scheduler::unlinkCall(uint32_t slot) {
    Timer& t = timers_[slot];
    MV_ASSERT(t.routine == 0, "a routine's timer in a component's call list");
    // A first entry is also the component's head, which moves on if the component is still there.
    // The neighbours' links are mended either way.
    if (t.ownerPrev != kNoSlot) {
        timers_[t.ownerPrev].ownerNext = t.ownerNext;
    } else if (Component* c = t.target.get(); c && c->callsHead_ == slot) {
        c->callsHead_ = t.ownerNext;
    }
    if (t.ownerNext != kNoSlot) timers_[t.ownerNext].ownerPrev = t.ownerPrev;
    t.ownerPrev = t.ownerNext = kNoSlot;
}

bool Scheduler::call(Component* c, std::string_view name, double first, double every, bool repeat) {
    const Component::Method* m = c->findMethod(name);
    if (!m) return false;
    const uint32_t slot = newTimer(WaitClock::Scaled, time_ + std::max(0.0, first));
    Timer& t = timers_[slot];
    t.target = Ref<Component>(c);
    t.method = 0;
    // The search has no bound of its own: it relies on findMethod() returning an entry of
    // methods_. An index is kept rather than the pointer.
    while (c->methods_[t.method].get() != m)
        ++t.method;
    // A repeating call with an interval of zero runs once a frame.
    t.every = std::max(0.0, every);
    t.repeat = repeat;
    // Linked at the head of the component's list.
    t.ownerNext = c->callsHead_;
    if (c->callsHead_ != kNoSlot) timers_[c->callsHead_].ownerPrev = slot;
    c->callsHead_ = slot;
    pending_.push_back(slot);
    return true;
}

void Scheduler::cancel(Component* c, std::optional<std::string_view> name) {
    for (uint32_t slot = c->callsHead_; slot != kNoSlot;) {
        MV_ASSERT(timers_.live(slot) && !timers_[slot].dead, "a dead call in a component's list");
        Timer& t = timers_[slot];
        // Read before unlinking, which resets the link. The record itself stays, because a queue
        // or pending_ still names its slot and a reused slot would be run by the old key.
        const uint32_t next = t.ownerNext;
        if (!name || c->methods_[t.method]->name == *name) {
            unlinkCall(slot);
            t.dead = true; // freed when its clock reaches it
        }
        slot = next;
    }
}

// A one-shot call is unlinked before it runs, so its own method sees it as no longer scheduled,
// while a repeating one still counts.
bool Scheduler::isScheduled(const Component* c, std::string_view name) const {
    for (uint32_t slot = c->callsHead_; slot != kNoSlot; slot = timers_[slot].ownerNext)
        if (c->methods_[timers_[slot].method]->name == name) return true;
    return false;
}

void Scheduler::runDue() {
    // The timers requested before this frame take their places.
    size_t keep = 0;
    for (uint32_t slot : pending_) {
        // A timer requested in frame 10 stays in pending_ through that frame and is queued in
        // frame 11, where it may already be due. Those kept are packed to the front in their
        // order.
        if (timers_[slot].frameRequested >= frame_)
            pending_[keep++] = slot;
        else
            queueTimer(slot);
    }
    pending_.resize(keep);

    // This frame's due timers: every next-frame wait, and the heads of the two clocks' queues.
    due_.clear();
    for (uint32_t slot : frameTimers_)
        due_.push_back({timers_[slot].due, timers_[slot].seq, slot});
    frameTimers_.clear();
    auto takeDue = [&](std::vector<TimerKey>& heap, TimerLane& lane, double now) {
        while (!heap.empty() && heap.front().due <= now + kEps) {
            std::pop_heap(heap.begin(), heap.end(), laterTimer);
            due_.push_back(heap.back());
            heap.pop_back();
        }
        // Taking from a lane only moves head. The used part is erased once it exceeds 256 keys and
        // half the lane: 300 used of 500 leaves 200 to shift.
        while (lane.head < lane.keys.size() && lane.keys[lane.head].due <= now + kEps)
            due_.push_back(lane.keys[lane.head++]);
        if (lane.head == lane.keys.size()) {
            lane.keys.clear();
            lane.head = 0;
        } else if (lane.head > 256 && lane.head * 2 > lane.keys.size()) {
            lane.keys.erase(lane.keys.begin(),
                            lane.keys.begin() + static_cast<std::ptrdiff_t>(lane.head));
            lane.head = 0;
        }
    };
    takeDue(scaledHeap_, scaledLane_, time_);
    takeDue(realHeap_, realLane_, realtime_);
    // One order across the clocks.
    std::sort(due_.begin(), due_.end(),
              [](const TimerKey& x, const TimerKey& y) { return laterTimer(y, x); });

    // Code run from this loop may add timers, but they go to pending_, so due_ stays as it is. A
    // nested runDue() would clear the list being walked.
    for (const TimerKey& key : due_) {
        const uint32_t slot = key.slot;
        MV_ASSERT(timers_.live(slot) && timers_[slot].seq == key.seq,
                  "a due key names a timer that is free or another's");
        if (timers_[slot].dead) { // cancelled before it came due, or by an earlier one this frame
            freeTimer(slot);
            continue;
        }
        if (timers_[slot].routine != 0) {
            // The id is copied and the timer freed before resuming, so the routine's next wait can
            // reuse the record. If the routine was stopped while waiting, the id is stale and
            // resume() does nothing.
            const uint64_t routine = timers_[slot].routine;
            timers_[slot].dead = true;
            freeTimer(slot);
            resume(routine);
            continue;
        }
        Component* c = timers_[slot].target.get();
        if (!c) {
            unlinkCall(slot);
            timers_[slot].dead = true;
            freeTimer(slot);
            continue;
        }
        const Component::Method& m = *c->methods_[timers_[slot].method];
        if (!timers_[slot].repeat) {
            // Unlinked before the call, so the method can schedule itself again as a new timer and
            // a cancel from inside it does not touch this one.
            unlinkCall(slot);
            timers_[slot].dead = true;
        }
        m.call();                 // the method list may grow while it runs; its entries do not move
        Timer& t = timers_[slot]; // the map may have grown
        // Dead here means a one-shot call that has run, or a repeating one cancelled during its
        // own call.
        if (t.dead) {
            freeTimer(slot);
        } else {
            // Counted from the due time, not from now, so lateness does not build up: due at 1.0
            // and run at 1.02 with an interval of 0.5, it is next due at 1.5. After a long frame
            // the missed calls are made up one per frame.
            t.due += t.every;
            t.frameRequested = frame_; // at most once per frame
            pending_.push_back(slot);
        }
    }
}

} // namespace mv
