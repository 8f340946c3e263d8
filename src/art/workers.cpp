/*
 * Counts the cores open to this process and turns them into a thread count.
 */
#include "art/workers.h"

#include "engine/threads.h"

#include <algorithm>
#include <thread>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

namespace mv {

unsigned artThreads(unsigned most) {
    if constexpr (!kHasThreads) return 1;
    unsigned cores = std::thread::hardware_concurrency();
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    // The test keeps a count of 0 from wrapping; 8 cores with most 4 give 4.
    return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, std::max(most, 1u));
}

} // namespace mv
