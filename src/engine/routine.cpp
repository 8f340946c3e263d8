#include "engine/routine.h"

#include <array>
#include <new>

namespace mv {
namespace {

// Frames are rounded up to 64 bytes; larger than 4 KiB they go to the heap directly.
constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 64;

std::size_t sizeClass(std::size_t size) {
    return (size + kGrain - 1) / kGrain;
}

// Freed frames of each size class, kept for the next routine of that size and linked through
// their own first bytes. Each frame is its own heap block, so one freed after the pool is gone
// (at thread exit) goes back to the heap.
struct FreeFrame {
    FreeFrame* next;
};

struct FramePool {
    std::array<FreeFrame*, kClasses + 1> free{};
    bool alive = true;
    ~FramePool() {
        for (FreeFrame*& head : free)
            while (head) {
                FreeFrame* f = head;
                head = f->next;
                ::operator delete(f);
            }
        alive = false;
    }
};

thread_local FramePool gPool;

} // namespace

void* allocateRoutineFrame(std::size_t size) {
    const std::size_t k = sizeClass(size);
    if (k > kClasses || !gPool.alive) return ::operator new(size);
    FreeFrame*& head = gPool.free[k];
    if (!head) return ::operator new(k* kGrain);
    FreeFrame* f = head;
    head = f->next;
    return f;
}

void freeRoutineFrame(void* frame, std::size_t size) noexcept {
    const std::size_t k = sizeClass(size);
    if (k > kClasses || !gPool.alive) {
        ::operator delete(frame);
        return;
    }
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = gPool.free[k];
    gPool.free[k] = f;
}

} // namespace mv
