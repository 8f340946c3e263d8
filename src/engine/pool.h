#pragma once
// The game's memory. What the engine makes and removes all through a game (objects, components,
// their lists and names, routine frames, Bullet's blocks, the engine's own lists) comes from one
// pool of size classes, a std::pmr::unsynchronized_pool_resource. It is the program's default
// memory resource, so every std::pmr container and string made without a resource of its own
// takes from it: code that wants pooled room writes std::pmr::vector or std::pmr::string and
// names nothing else. A freed block is kept for the next one of its size, so once a game has
// warmed up, making and removing objects costs no trip to the heap.
//
// One thread at a time: the game's objects are made and used on one thread (the windowed game
// builds its session on a start-up thread and hands it over whole before the first frame).
// Worker threads keep to the standard containers and their own heap.
//
// Under AddressSanitizer the pool is the heap itself, so that a use after free is still caught.

#include <cstddef>
#include <memory_resource>

namespace mv {

// The pool, the same resource as std::pmr::get_default_resource() (unless someone set another).
// It is never destroyed: a block may still be given back by a static's destructor at exit.
std::pmr::memory_resource* gameMemory() noexcept;

// How many blocks the pool has taken from the heap so far, counted by the resource above it: it
// grows only when more of a size are alive at once than ever before (a new peak), never by churn.
std::size_t poolGrowth() noexcept;

// Base of the classes whose objects live in the pool (every class derived from it too: the
// sized delete of a virtual destructor passes the size of the object's own class). Blocks are
// aligned as operator new's are: the size is rounded up to the alignment, as the pool places
// its blocks at multiples of their size.
struct Pooled {
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    static constexpr std::size_t blockSize(std::size_t size) {
        return (size + kAlign - 1) / kAlign * kAlign;
    }
    static void* operator new(std::size_t size) {
        return gameMemory()->allocate(blockSize(size), kAlign);
    }
    static void operator delete(void* block, std::size_t size) noexcept {
        gameMemory()->deallocate(block, blockSize(size), kAlign);
    }
};

} // namespace mv
