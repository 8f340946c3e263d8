#pragma once
// Small blocks by size class, for what the engine makes and removes all through a game: objects,
// components, their short lists and routine frames. A freed block is kept for the next one of its
// class, so once a game has warmed up, creating an object costs no trip to the heap. Per thread:
// objects are only ever made on the game's own thread.
//
// Under AddressSanitizer every block goes to the heap and back, so that a use after free is
// still caught.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

void* poolAllocate(std::size_t size);
void poolFree(void* block, std::size_t size) noexcept;
// How many blocks this thread's pool has taken from the heap so far: it grows only when more of
// a size are alive at once than ever before (a new peak), never by churn.
std::size_t poolGrowth() noexcept;

// A standard allocator on the pool, for the engine's per-object containers.
template <class T> struct PoolAllocator {
    using value_type = T;
    // The element's size, whatever it is (lists of pointers too).
    static constexpr std::size_t kSize = sizeof(T); // NOLINT(bugprone-sizeof-expression)
    PoolAllocator() noexcept = default;
    // NOLINTNEXTLINE(google-explicit-constructor): rebinding converts, as std::allocator does
    template <class U> PoolAllocator(const PoolAllocator<U>& /*other*/) noexcept {}
    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= alignof(std::max_align_t),
                      "pool blocks are max_align_t aligned");
        return static_cast<T*>(poolAllocate(n * kSize));
    }
    void deallocate(T* block, std::size_t n) noexcept { poolFree(block, n * kSize); }
    template <class U> bool operator==(const PoolAllocator<U>& /*other*/) const noexcept {
        return true;
    }
};

template <class T> using PoolVector = std::vector<T, PoolAllocator<T>>;

// Base of the classes whose objects live in the pool (every class derived from it too: the
// sized delete of a virtual destructor passes the size of the object's own class).
struct Pooled {
    static void* operator new(std::size_t size) { return poolAllocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { poolFree(block, size); }
};

// Names and labels come and go with their objects. A string given back keeps its room for the
// next one taken (when it had room of its own beyond the inline buffer).
std::string takeString();
// A string taken so, holding `first` then `second`: the name of a part or a copy.
std::string takeString(std::string_view first, std::string_view second);
void giveBackString(std::string& s) noexcept;

} // namespace mv
