#include "engine/routine.h"

#include <array>
#include <new>
#include <vector>

namespace mv {
namespace {

// Frames are rounded up to 64 bytes; larger than 4 KiB they go to the heap directly.
constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 64;

std::size_t sizeClass(std::size_t size) {
    return (size + kGrain - 1) / kGrain;
}

// Freed frames of each size class, kept for the next routine of that size. Each frame is its
// own heap block, so one freed after the pool is gone (at thread exit) goes back to the heap.
struct FramePool {
    std::array<std::vector<void*>, kClasses + 1> free;
    bool alive = true;
    ~FramePool() {
        for (auto& list : free)
            for (void* p : list)
                ::operator delete(p);
        alive = false;
    }
};

thread_local FramePool gPool;

} // namespace

void* allocateRoutineFrame(std::size_t size) {
    const std::size_t k = sizeClass(size);
    if (k > kClasses || !gPool.alive) return ::operator new(size);
    auto& list = gPool.free[k];
    if (list.empty()) return ::operator new(k* kGrain);
    void* p = list.back();
    list.pop_back();
    return p;
}

void freeRoutineFrame(void* frame, std::size_t size) noexcept {
    const std::size_t k = sizeClass(size);
    if (k > kClasses || !gPool.alive) {
        ::operator delete(frame);
        return;
    }
    auto& list = gPool.free[k];
    try {
        list.push_back(frame);
    } catch (...) {
        ::operator delete(frame);
    }
}

} // namespace mv
