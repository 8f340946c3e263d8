#include "engine/pool.h"

#include "engine/check.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace mv {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooling = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooling = false;
#else
constexpr bool kPooling = true;
#endif
#else
constexpr bool kPooling = true;
#endif

// The heap, counting what the pool takes from it.
class CountingResource final : public std::pmr::memory_resource {
  public:
    std::size_t blocks = 0;

  private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        ++blocks;
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    }
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
        std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }
};

// Blocks up to 4 KiB are pooled (an object, a component, a name, a short list): the standard
// pool hands them out of its chunks the first time, and the block lists keep them once freed. A
// larger one (a long list of the World's) goes to the heap through the pool, which counts it too.
// Each size's chunks grow geometrically, as the library does by default, so the first games take
// the pool close to its peaks in a few steps.
constexpr std::pmr::pool_options kOptions{.max_blocks_per_chunk = 0,
                                          .largest_required_pool_block = BlockLists::kLargest};

#if MERVOLA_CHECKS
// With checks on, the pool is watched. A freed block carries a mark of its address and size in
// its second word until it is handed out again (the block lists link it through its first; every
// block is at least two words long, and the standard pool keeps its books apart from its
// blocks), so a block freed twice no longer passes; a block is aligned as it was asked for; and the
// pool is entered by one thread at a time.
class CheckedPool final : public std::pmr::memory_resource {
  public:
    explicit CheckedPool(std::pmr::memory_resource& pool) : pool_(pool) {}

  private:
    static std::uintptr_t freeMark(const void* p, std::size_t bytes) {
        return (reinterpret_cast<std::uintptr_t>(p) ^
                static_cast<std::uintptr_t>(0x5eedf00dcafe1234u)) +
               bytes;
    }
    // Holds the pool for one call.
    class Entry {
      public:
        explicit Entry(std::atomic<bool>& inside) : inside_(inside) {
            MV_ASSERT(!inside_.exchange(true), "the game's memory entered by two threads at once");
        }
        ~Entry() { inside_.store(false); }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

      private:
        std::atomic<bool>& inside_;
    };

    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        const Entry entry(inside_);
        void* p = pool_.allocate(bytes, alignment);
        MV_ASSERT(reinterpret_cast<std::uintptr_t>(p) % alignment == 0, "a pool block misaligned");
        static_cast<std::uintptr_t*>(p)[1] = 0;
        return p;
    }
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
        const Entry entry(inside_);
        MV_ASSERT(reinterpret_cast<std::uintptr_t>(p) % alignment == 0, "not a pool block");
        std::uintptr_t& mark = static_cast<std::uintptr_t*>(p)[1];
        MV_ASSERT(mark != freeMark(p, bytes), "a pool block freed twice");
        mark = freeMark(p, bytes);
        pool_.deallocate(p, bytes, alignment);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    std::pmr::memory_resource& pool_;
    std::atomic<bool> inside_{false};
};
#endif

struct Memory {
    CountingResource heap;
    std::pmr::unsynchronized_pool_resource pool{kOptions, &heap};
    BlockLists lists{&pool};
#if MERVOLA_CHECKS
    CheckedPool checked{lists};
#endif
};

Memory& memory() noexcept {
    // Made on first use and never destroyed (see gameMemory).
    alignas(Memory) static std::byte storage[sizeof(Memory)];
    static Memory* m = new (storage) Memory;
    return *m;
}

// The default resource from before main on, for the containers of every static and object made
// after that.
[[maybe_unused]] const bool gDefaultIsPool = [] {
    std::pmr::set_default_resource(gameMemory());
    return true;
}();

} // namespace

BlockLists::~BlockLists() {
    for (std::size_t k = 0; k < heads_.size(); ++k)
        while (FreeBlock* b = heads_[k]) {
            heads_[k] = b->next;
            upstream_->deallocate(b, (k + 1) * kGrain, kGrain);
        }
}

void* BlockLists::do_allocate(std::size_t bytes, std::size_t alignment) {
    if (!listed(bytes, alignment)) return upstream_->allocate(bytes, alignment);
    const std::size_t size = classBytes(bytes);
    FreeBlock*& head = heads_[size / kGrain - 1];
    if (FreeBlock* b = head) {
        head = b->next;
        return b;
    }
    return upstream_->allocate(size, kGrain);
}

void BlockLists::do_deallocate(void* p, std::size_t bytes, std::size_t alignment) {
    if (!listed(bytes, alignment)) {
        upstream_->deallocate(p, bytes, alignment);
        return;
    }
    MV_ASSERT(reinterpret_cast<std::uintptr_t>(p) % kGrain == 0, "not a block of the lists");
    FreeBlock*& head = heads_[classBytes(bytes) / kGrain - 1];
    head = ::new (p) FreeBlock{head};
}

std::pmr::memory_resource* gameMemory() noexcept {
    if constexpr (!kPooling) return std::pmr::new_delete_resource();
#if MERVOLA_CHECKS
    return &memory().checked;
#else
    return &memory().lists;
#endif
}

std::size_t poolGrowth() noexcept {
    if constexpr (!kPooling) return 0;
    return memory().heap.blocks;
}

} // namespace mv
