#include "engine/pool.h"

#include "engine/check.h"

#include <array>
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

// Blocks are rounded up to 16 bytes; larger than 4 KiB they go to the heap directly.
constexpr std::size_t kGrain = alignof(std::max_align_t);
constexpr std::size_t kClasses = 4096 / kGrain;

std::size_t sizeClass(std::size_t size) {
    return (size + kGrain - 1) / kGrain;
}

// Freed blocks of each size class, linked through their own first bytes. Each block is its own
// heap block, so one freed after the pool is gone (at thread exit) goes back to the heap.
struct FreeBlock {
    FreeBlock* next;
    // With checks on, a free block carries a mark of its address and size class, cleared when
    // it is handed out: a block freed twice, freed with another size, or written to while free
    // no longer matches. The smallest block (one grain) has room for both words.
    std::uintptr_t mark;
};
static_assert(sizeof(FreeBlock) <= kGrain);

[[maybe_unused]] std::uintptr_t freeMark(const FreeBlock* b, std::size_t k) {
    return (reinterpret_cast<std::uintptr_t>(b) ^ std::uintptr_t{0x5eedf00dcafe1234u}) + k;
}

struct BlockPool {
    std::array<FreeBlock*, kClasses + 1> free{};
    std::size_t grown = 0; // blocks of a class taken from the heap when its list was empty
    bool alive = true;
    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool() {
        for (FreeBlock*& head : free)
            while (head) {
                FreeBlock* b = head;
                head = b->next;
                ::operator delete(b);
            }
        alive = false;
    }
};

thread_local BlockPool gBlocks;

// Strings given back, with their room. The list never grows past the room it is given at first,
// so giving a string back never allocates.
constexpr std::size_t kSpareStrings = 2048;

struct StringPool {
    std::vector<std::string> spare;
    bool alive = true;
    StringPool() { spare.reserve(kSpareStrings); }
    StringPool(const StringPool&) = delete;
    StringPool& operator=(const StringPool&) = delete;
    ~StringPool() { alive = false; }
};

thread_local StringPool gStrings;

} // namespace

void* poolAllocate(std::size_t size) {
    const std::size_t k = sizeClass(size);
    if (!kPooling || k == 0 || k > kClasses || !gBlocks.alive) return ::operator new(size);
    FreeBlock*& head = gBlocks.free[k];
    if (!head) {
        ++gBlocks.grown;
        return ::operator new(k* kGrain);
    }
    FreeBlock* b = head;
#if MERVOLA_CHECKS
    MV_ASSERT(b->mark == freeMark(b, k), "a free pool block was written to, or is of another size");
    b->mark = 0;
#endif
    head = b->next;
    return b;
}

void poolFree(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t k = sizeClass(size);
    if (!kPooling || k == 0 || k > kClasses || !gBlocks.alive) {
        ::operator delete(block);
        return;
    }
    auto* b = static_cast<FreeBlock*>(block);
    MV_ASSERT(reinterpret_cast<std::uintptr_t>(block) % kGrain == 0, "not a pool block");
#if MERVOLA_CHECKS
    MV_ASSERT(b->mark != freeMark(b, k), "a pool block freed twice");
    b->mark = freeMark(b, k);
#endif
    b->next = gBlocks.free[k];
    gBlocks.free[k] = b;
}

std::size_t poolGrowth() noexcept {
    return gBlocks.grown;
}

std::string takeString() {
    if (!kPooling || !gStrings.alive || gStrings.spare.empty()) return {};
    std::string s = std::move(gStrings.spare.back());
    gStrings.spare.pop_back();
    s.clear();
    return s;
}

std::string takeString(std::string_view first, std::string_view second) {
    std::string s = takeString();
    s.append(first).append(second);
    return s;
}

void giveBackString(std::string& s) noexcept {
    if (!kPooling || !gStrings.alive) return;
    // Only a string with a heap buffer has room worth keeping.
    if (s.capacity() <= std::string().capacity()) return;
    if (gStrings.spare.size() == gStrings.spare.capacity()) return;
    gStrings.spare.push_back(std::move(s));
}

} // namespace mv
