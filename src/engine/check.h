#pragma once
// MV_ASSERT(cond, "message"): an invariant of the engine's own bookkeeping. Live in the Debug
// and sanitizer builds (MERVOLA_DEBUG, MERVOLA_SANITIZE), where a broken one prints where and
// why and aborts; compiled out in Release, where the condition is not even evaluated. Keyed on
// our own definitions rather than NDEBUG, which the sanitizer build sets for its optimiser.
//
// For the game's world (a missing device, a bad file) there is logging and a graceful path;
// this is for what can only be a bug in our code.

#if defined(MERVOLA_DEBUG) || defined(MERVOLA_SANITIZE)
#define MERVOLA_CHECKS 1
#else
#define MERVOLA_CHECKS 0
#endif

#if MERVOLA_CHECKS
#include <cstdio>
#include <cstdlib>

namespace mv {
[[noreturn]] inline void assertionFailed(const char* condition, const char* message,
                                         const char* file, int line) noexcept {
    std::fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", file, line, message, condition);
    std::fflush(stderr);
    std::abort();
}
} // namespace mv

#define MV_ASSERT(cond, message)                                                                   \
    ((cond) ? static_cast<void>(0) : ::mv::assertionFailed(#cond, message, __FILE__, __LINE__))
#else
// Unevaluated, so that what only a check reads still counts as used.
#define MV_ASSERT(cond, message) static_cast<void>(sizeof(!(cond)))
#endif
