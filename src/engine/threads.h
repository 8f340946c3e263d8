#pragma once
// Whether this build can start threads, and the two ways the game's code hands work to them.
// The browser's build has none (no shared memory, so no cross-origin isolation to ask of the
// page): there each thread's work runs on the thread that wants it, in the same order.

#include <future>
#include <thread>
#include <utility>
#include <vector>

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define MERVOLA_THREADS 0
#else
#define MERVOLA_THREADS 1
#endif

namespace mv {

inline constexpr bool kHasThreads = MERVOLA_THREADS != 0;

// `f` on a thread of its own; without threads, it runs when its result is first asked for, on
// the thread that asks (a deferred future: wait() and get() run it, wait_for() never does).
template <class F> auto runBeside(F&& f) {
    return std::async(kHasThreads ? std::launch::async : std::launch::deferred, std::forward<F>(f));
}

// work(0) .. work(n - 1), each on a thread of its own and work(0) on the caller, all finished on
// return; without threads, one after the other on the caller.
template <class F> void runOnWorkers(unsigned n, F&& work) {
    if constexpr (!kHasThreads) {
        for (unsigned i = 0; i < n; ++i)
            work(i);
    } else {
        std::vector<std::thread> threads;
        for (unsigned i = 1; i < n; ++i)
            threads.emplace_back(work, i);
        if (n > 0) work(0u);
        for (std::thread& t : threads)
            t.join();
    }
}

} // namespace mv
