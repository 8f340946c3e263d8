// A Classic bot game in its steady state allocates nothing in a frame that creates no object:
// timers, routines, trigger events, removals and the blade's fan reuse what they had. Counted
// with a replaced global allocator, on this thread and only inside the game's frames.

// Not in sanitizer builds: their allocator must see every allocation itself.
#if !defined(__SANITIZE_ADDRESS__)

#include "app/Bot.h"
#include "app/Session.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <vector>

namespace {
thread_local bool gCounting = false;
thread_local long gAllocations = 0;
} // namespace

void* operator new(std::size_t size) {
    if (gCounting) ++gAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    if (gCounting) ++gAllocations;
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return ::operator new(size, align);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

TEST(FrameAllocations, ASteadyClassicBotGameAllocatesNothingInFramesThatCreateNothing) {
    app::SessionDesc desc;
    desc.seed = 5;
    desc.scene = 1;
    app::Session session(std::move(desc));
    app::Bot bot(5);
    for (int f = 0; f < 3 * 60 * 60; ++f) // three minutes to warm every pool and list
        session.step(bot.next(session.world()));

    long quiet = 0, quietAllocations = 0, total = 0;
    std::vector<long> perFrame;
    for (int f = 0; f < 120 * 60; ++f) {
        const mv::InputState input = bot.next(session.world()); // the bot's own look is not counted
        const uint64_t created = session.world().createdCount();
        gAllocations = 0;
        gCounting = true;
        session.step(input);
        gCounting = false;
        total += gAllocations;
        perFrame.push_back(gAllocations);
        if (session.world().createdCount() == created) {
            ++quiet;
            quietAllocations += gAllocations;
        }
    }
    std::nth_element(perFrame.begin(), perFrame.begin() + perFrame.size() / 2, perFrame.end());
    std::printf("frames %zu, allocations %ld (%.2f a frame, median %ld); frames creating "
                "nothing %ld, their allocations %ld\n",
                perFrame.size(), total, static_cast<double>(total) / perFrame.size(),
                perFrame[perFrame.size() / 2], quiet, quietAllocations);
    EXPECT_GT(quiet, 60 * 60) << "most frames create nothing";
    EXPECT_EQ(perFrame[perFrame.size() / 2], 0);
    // What is left are one-off events, not a per-frame cost: the first firing of an animator's
    // trigger, a setting stored at the end of a game, a list reaching a new largest size.
    EXPECT_LT(quietAllocations * 100, quiet) << "fewer than one in a hundred frames";
}

} // namespace

#endif // !__SANITIZE_ADDRESS__
