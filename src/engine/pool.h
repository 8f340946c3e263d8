#pragma once
// The game's memory. What the engine makes and removes all through a game (objects, components,
// their lists and names, routine frames, Bullet's blocks, the engine's own lists) comes from one
// pool of size classes: freed blocks of up to 4 KiB kept on one list per 16-byte size class
// (BlockLists, below), in front of a std::pmr::unsynchronized_pool_resource that supplies what
// the lists have none of and the larger blocks. It is the program's default memory resource, so
// every std::pmr container and string made without a resource of its own takes from it: code that
// wants pooled room writes std::pmr::vector or std::pmr::string and names nothing else. A freed
// block is kept for the next one of its size, so once a game has warmed up, making and removing
// objects costs no trip to the heap.
//
// One thread at a time: the game's objects are made and used on one thread (the windowed game
// builds its session on a start-up thread and hands it over whole before the first frame).
// Worker threads keep to the standard containers and their own heap.
//
// Under AddressSanitizer the pool is the heap itself, so that a use after free is still caught.

#include <array>
#include <cstddef>
#include <memory_resource>

namespace mv {

// The pool, the same resource as std::pmr::get_default_resource() (unless someone set another).
// It is never destroyed: a block may still be given back by a static's destructor at exit.
std::pmr::memory_resource* gameMemory() noexcept;

// How many blocks the pool has taken from the heap so far, counted by the resource above it: it
// grows only when more of a size are alive at once than ever before (a new peak), never by churn.
std::size_t poolGrowth() noexcept;

// Freed blocks of up to kLargest bytes, each kept on the list of its size class (kGrain bytes a
// class) for the next block of that class, in front of `upstream`, which is asked only when the
// list is empty (more of a class alive at once than ever before) and for larger or more strictly
// aligned blocks. A block on a list never goes back upstream while the lists live, so that
// churn, the making and removing of objects all through a game, is a push and a pop; the
// standard pool's own free finds a block's chunk by a search over its chunks, several times the
// cost of the whole pair here (BM_GameMemoryChurn). Every block handed out is kGrain aligned and
// at least kGrain long; a freed one is linked through its first word. One thread at a time.
class BlockLists final : public std::pmr::memory_resource {
  public:
    static constexpr std::size_t kGrain = alignof(std::max_align_t);
    static constexpr std::size_t kLargest = 4096;

    explicit BlockLists(std::pmr::memory_resource* upstream) noexcept : upstream_(upstream) {}
    // Gives the blocks on its lists back upstream.
    ~BlockLists() override;
    BlockLists(const BlockLists&) = delete;
    BlockLists& operator=(const BlockLists&) = delete;

    // True when a block of this size and alignment is kept on a list when freed.
    static constexpr bool listed(std::size_t bytes, std::size_t alignment) {
        return bytes <= kLargest && alignment <= kGrain;
    }
    // The bytes a listed block of `bytes` takes: its size class.
    static constexpr std::size_t classBytes(std::size_t bytes) {
        return bytes == 0 ? kGrain : (bytes + kGrain - 1) / kGrain * kGrain;
    }

  private:
    struct FreeBlock {
        FreeBlock* next;
    };
    std::pmr::memory_resource* upstream_;
    std::array<FreeBlock*, kLargest / kGrain> heads_{}; // class k holds blocks of (k + 1) grains

    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }
};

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
