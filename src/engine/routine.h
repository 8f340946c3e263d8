#pragma once
// Timed routines: C++20 coroutines owned by a component. The body runs synchronously up to its
// first wait; waits are seconds of scaled game time, seconds of real time, or one frame. A
// routine stops for good when its owner's object is deactivated or removed.

#include "engine/pool.h"

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace mv {

class Scheduler;

class Routine {
  public:
    // Coroutine frames come from the engine's block pool (the promise's Pooled operators), so
    // that starting a routine allocates nothing once a frame of its size has been used before.
    struct promise_type : Pooled {
        Scheduler* scheduler = nullptr; // set when it starts, with its id there
        uint64_t id = 0;
        Routine get_return_object() {
            return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy(); // never started
    }
    Handle release() { return std::exchange(handle_, {}); }

  private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

enum class WaitClock : uint8_t { Scaled, Real, Frame };

struct Wait {
    WaitClock clock;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Scaled game time: does not advance while the time scale is 0. 0 s resumes next frame.
inline Wait seconds(double s) {
    return {WaitClock::Scaled, s};
}
inline Wait realtimeSeconds(double s) {
    return {WaitClock::Real, s};
}
inline Wait nextFrame() {
    return {WaitClock::Frame, 0.0};
}

} // namespace mv
