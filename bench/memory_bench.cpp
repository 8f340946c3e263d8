// The game's memory under the churn of play: a cut makes a few objects with their components,
// names and lists and removes others made a little earlier, so blocks of a handful of sizes are
// taken and given back out of order all the time. BM_GameMemoryChurn runs that pattern on the
// game's memory (block lists in front of the standard pool) and, for comparison, on a standard
// unsynchronized pool alone with the same options; each iteration is one take and one give-back.

#include "engine/pool.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstddef>
#include <memory_resource>

namespace {

// Sizes as a cut's objects ask for them: objects, components, names, short lists, Bullet blocks.
constexpr std::array<std::size_t, 12> kSizes{240, 96, 32, 48, 176, 24, 64, 400, 32, 128, 17, 640};
constexpr std::size_t kAlive = 64; // blocks alive at once, made and removed out of order

void churn(benchmark::State& state, std::pmr::memory_resource& memory) {
    std::array<void*, kAlive> blocks{};
    std::array<std::size_t, kAlive> sizes{};
    std::size_t next = 0, turn = 0;
    for (std::size_t i = 0; i < kAlive; ++i) {
        sizes[i] = kSizes[i % kSizes.size()];
        blocks[i] = memory.allocate(sizes[i], alignof(std::max_align_t));
    }
    for (auto _ : state) {
        // Gives back a block some way along the ring and takes one of another size in its place.
        next = (next + 37) % kAlive;
        memory.deallocate(blocks[next], sizes[next], alignof(std::max_align_t));
        sizes[next] = kSizes[(next + ++turn) % kSizes.size()];
        blocks[next] = memory.allocate(sizes[next], alignof(std::max_align_t));
        benchmark::DoNotOptimize(blocks[next]);
    }
    for (std::size_t i = 0; i < kAlive; ++i)
        memory.deallocate(blocks[i], sizes[i], alignof(std::max_align_t));
}

void BM_GameMemoryChurn(benchmark::State& state) {
    if (state.range(0) == 0) {
        churn(state, *mv::gameMemory());
        return;
    }
    std::pmr::unsynchronized_pool_resource pool(
        {.max_blocks_per_chunk = 0, .largest_required_pool_block = mv::BlockLists::kLargest});
    churn(state, pool);
}
BENCHMARK(BM_GameMemoryChurn)->ArgName("standard_pool_alone")->Arg(0)->Arg(1);

} // namespace
