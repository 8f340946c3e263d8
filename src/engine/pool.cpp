#include "engine/pool.h"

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

// Blocks up to 4 KiB are pooled (an object, a component, a name, a short list); a larger one
// (a long list of the World's) goes to the heap through the pool, which counts it too. Each
// size's chunks grow geometrically, as the library does by default, so the first games take
// the pool close to its peaks in a few steps.
constexpr std::pmr::pool_options kOptions{.max_blocks_per_chunk = 0,
                                          .largest_required_pool_block = 4096};

struct Memory {
    CountingResource heap;
    std::pmr::unsynchronized_pool_resource pool{kOptions, &heap};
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

std::pmr::memory_resource* gameMemory() noexcept {
    if constexpr (!kPooling) return std::pmr::new_delete_resource();
    return &memory().pool;
}

std::size_t poolGrowth() noexcept {
    if constexpr (!kPooling) return 0;
    return memory().heap.blocks;
}

} // namespace mv
