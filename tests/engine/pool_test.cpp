// The game's memory and the tweens' inline callables: what a game makes and removes all the
// time reuses memory, and a callable kept inline behaves as std::function does.

#include "backends/bullet/bullet_physics.h"
#include "engine/inline_function.h"
#include "engine/physics.h"
#include "engine/pool.h"
#include "engine/render.h"
#include "engine/world.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <memory_resource>
#include <utility>
#include <vector>

namespace {

// The heap, with a record of what it was asked for.
class RecordingHeap final : public std::pmr::memory_resource {
  public:
    struct Request {
        std::size_t bytes, alignment;
    };
    // Both vectors keep the order of the requests, so a test can compare what was taken with what
    // came back, entry by entry.
    std::vector<Request> taken, givenBack;
    // Blocks taken less blocks returned. It reads 0 when each block has found its way back.
    long live = 0;

  private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        taken.push_back({bytes, alignment});
        ++live;
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    }
    // The size recorded is the one the caller states, not one looked up from the pointer, so a
    // wrong size on release would show in the record.
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
        givenBack.push_back({bytes, alignment});
        --live;
        std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
    }
    // Equality is identity: each heap keeps its own record, so a block must go back to the heap it
    // came from.
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }
};

bool aligned(const void* p, std::size_t alignment) {
    return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

TEST(BlockLists, AFreedBlockServesTheNextOfItsSizeClassAndOnlyAnEmptyListAsksUpstream) {
    struct Case {
        // sameClass is a second request that must land on the block freed by the first; classBytes
        // is what upstream should be asked for.
        std::size_t bytes, alignment, sameClass, classBytes;
    };
    // A size, another of its 16-byte class, and the class's bytes.
    const Case cases[] = {
        {0, 1, 16, 16},  {1, 1, 16, 16},   {8, 8, 16, 16},         {16, 16, 9, 16},
        {17, 8, 32, 32}, {33, 16, 48, 48}, {4095, 16, 4081, 4096}, {4096, 4, 4090, 4096},
    };
    // Sizes round up to a multiple of 16: 17 becomes 32, 33 becomes 48 and 4081 becomes 4096. A
    // request for 0 bytes still takes a whole 16-byte block.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        RecordingHeap heap;
        {
            // The inner scope ends the lists before the heap, so the checks after it see what the
            // destructor gave back.
            mv::BlockLists lists(&heap);
            void* first = lists.allocate(c.bytes, c.alignment);
            EXPECT_TRUE(aligned(first, alignof(std::max_align_t)));
            ASSERT_EQ(heap.taken.size(), 1u);
            EXPECT_EQ(heap.taken[0].bytes, c.classBytes);
            lists.deallocate(first, c.bytes, c.alignment);
            EXPECT_TRUE(heap.givenBack.empty()) << "a freed block stays on its list";

            void* again = lists.allocate(c.sameClass, alignof(std::max_align_t));
            EXPECT_EQ(again, first);
            EXPECT_EQ(heap.taken.size(), 1u) << "churn takes nothing more from upstream";
            void* second = lists.allocate(c.bytes, c.alignment); // the list is empty again
            // The first block is still held under the name again, so the second request has to
            // bring a new one.
            EXPECT_NE(second, first);
            EXPECT_TRUE(aligned(second, alignof(std::max_align_t)));
            EXPECT_EQ(heap.taken.size(), 2u);
            // The block goes back under the size it was last handed out for, which names the same
            // class as its first size.
            lists.deallocate(again, c.sameClass, alignof(std::max_align_t));
            lists.deallocate(second, c.bytes, c.alignment);
        }
        EXPECT_EQ(heap.live, 0) << "the lists give their blocks back when they go";
        EXPECT_EQ(heap.givenBack.size(), 2u);
    }
}

// 40 bytes fall in the 48-byte class and 200 bytes in the 208-byte one, so the two loops fill
// separate lists.
TEST(BlockLists, KeepsEachClassApartAndHandsOutTheLastFreedFirst) {
    RecordingHeap heap;
    mv::BlockLists lists(&heap);
    std::vector<void*> small, large;
    for (int i = 0; i < 4; ++i) {
        small.push_back(lists.allocate(40, 8));
        large.push_back(lists.allocate(200, 8));
    }
    for (void* p : small)
        lists.deallocate(p, 40, 8);
    // The large class's list is empty: a block of the small class's is not handed out for it.
    void* otherClass = lists.allocate(200, 8);
    EXPECT_EQ(std::count(small.begin(), small.end(), otherClass), 0);
    // The small blocks were freed front to back, so walking them backwards gives the expected
    // order. Asking for 48 bytes instead of 40 shows that the class decides, not the exact size.
    for (auto it = small.rbegin(); it != small.rend(); ++it)
        EXPECT_EQ(lists.allocate(48, 16), *it);
    // Four small, four large and the one extra large block make 9. The four 48-byte requests were
    // served from the list and add nothing.
    EXPECT_EQ(heap.taken.size(), 9u);
    for (void* p : small)
        lists.deallocate(p, 48, 16);
    for (void* p : large)
        lists.deallocate(p, 200, 8);
    lists.deallocate(otherClass, 200, 8);
}

// 4097 is one byte past the largest class. The 64-byte and 16-byte cases are small enough to be
// listed, but their alignments of 64 and 32 are stricter than the lists promise.
TEST(BlockLists, PassesLargeAndStrictlyAlignedBlocksStraightThrough) {
    RecordingHeap heap;
    mv::BlockLists lists(&heap);
    const std::pair<std::size_t, std::size_t> cases[] = {
        {4097, 16}, {10000, 8}, {64, 64}, {16, 32}};
    for (const auto& [bytes, alignment] : cases) {
        SCOPED_TRACE(bytes);
        // The same lists serve each case, so the record is emptied to let the counts start from
        // zero again.
        heap.taken.clear();
        heap.givenBack.clear();
        void* p = lists.allocate(bytes, alignment);
        EXPECT_TRUE(aligned(p, alignment));
        ASSERT_EQ(heap.taken.size(), 1u);
        // The size arrives unrounded: 4097 stays 4097 and does not become 4112.
        EXPECT_EQ(heap.taken[0].bytes, bytes);
        EXPECT_EQ(heap.taken[0].alignment, alignment);
        lists.deallocate(p, bytes, alignment);
        ASSERT_EQ(heap.givenBack.size(), 1u) << "given back at once, not listed";
        EXPECT_EQ(heap.givenBack[0].bytes, bytes);
    }
    EXPECT_EQ(heap.live, 0);
}

TEST(GameMemory, IsWhereEveryStdPmrContainerTakesItsRoom) {
    EXPECT_EQ(std::pmr::get_default_resource(), mv::gameMemory());
    // No resource is named here, so the vector takes the default one, which is what ties ordinary
    // pmr containers to the game's memory.
    std::pmr::vector<int> list;
    EXPECT_EQ(list.get_allocator().resource(), mv::gameMemory());
}

TEST(GameMemory, APooledObjectIsAlignedAsOperatorNewWouldAlignIt) {
    struct Odd : mv::Pooled {
        char bytes[24]; // a size whose own pool would place blocks 8 bytes apart
    };
    // The objects stay alive together so that eight different blocks are checked; freeing each in
    // turn could test one address eight times. With blocks 24 bytes apart, the second would start
    // at offset 24, which is 8 past a 16-byte boundary.
    std::vector<std::unique_ptr<Odd>> odds;
    for (int i = 0; i < 8; ++i) {
        odds.push_back(std::make_unique<Odd>());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(odds.back().get()) % alignof(std::max_align_t),
                  0u);
    }
}

#if !defined(__SANITIZE_ADDRESS__) // there every block goes back to the heap, to catch misuse

#if MERVOLA_CHECKS
TEST(GameMemory, ABlockFreedTwiceStopsTheChecksBuild) {
    std::pmr::memory_resource& memory = *mv::gameMemory();
    for (const std::size_t bytes : {8u, 40u, 4096u}) {
        SCOPED_TRACE(bytes);
        void* p = memory.allocate(bytes, 8);
        memory.deallocate(p, bytes, 8);
        // The death test runs its statement in a child process, so the second free does not touch
        // this process's lists and the block can be allocated again below.
        EXPECT_DEATH(memory.deallocate(p, bytes, 8), "a pool block freed twice");
        EXPECT_EQ(memory.allocate(bytes, 8), p) << "handed out again, it is no longer marked";
        memory.deallocate(p, bytes, 8);
    }
}
#endif

// The copy's name has 30 characters, more than the common standard libraries keep inside a string,
// so names need blocks of their own here too.
TEST(GameMemory, ARemovedCopysRoomGoesToTheNextAndOnlyANewPeakTakesMore) {
    mv::Registry registry;
    registry.addTemplate("Effects/ALongEnoughTemplateName", [](mv::GameObject& o) {
        o.addComponent<mv::SpriteRenderer>();
        o.addComponent<mv::Animator>()->triggers.emplace("pop", mv::Tween{});
        o.addComponent<mv::SphereCollider>();
    });
    mv::WorldDesc d;
    d.physics = mv::makeBulletPhysics();
    d.registry = &registry;
    mv::World world(std::move(d));

    // Makes `n` copies at once, then removes them all.
    auto makeAndRemove = [&world](int n) {
        std::vector<mv::Ref<mv::GameObject>> copies;
        for (int i = 0; i < n; ++i) {
            copies.push_back(world.create("Effects/ALongEnoughTemplateName"));
            EXPECT_EQ(copies.back()->name, "ALongEnoughTemplateName(Clone)");
        }
        for (mv::Ref<mv::GameObject>& c : copies)
            world.destroy(c);
        // destroy only files a request; the end of this step carries it out, and the refs read
        // empty after it.
        world.step(1.0 / 60.0, {});
        for (mv::Ref<mv::GameObject>& c : copies)
            EXPECT_FALSE(c);
    };
    makeAndRemove(20);
    // Read after the first round, when room for 20 copies at once has already been taken.
    // Measuring earlier would count that first growth as a failure to reuse.
    const std::size_t warm = mv::poolGrowth();
    for (int round = 0; round < 5; ++round)
        makeAndRemove(20);
    EXPECT_EQ(mv::poolGrowth(), warm) << "objects, components, names and bodies reuse their room";
    makeAndRemove(400);
    EXPECT_GT(mv::poolGrowth(), warm) << "more alive at once than ever before takes more";
}

#endif

TEST(InlineFunction, CopiesMovesAndReleasesItsCapturesAsStdFunctionDoes) {
    // The use count of this pointer tells how many callables hold a copy of the captures: one for
    // the local, plus one for each holder.
    auto owned = std::make_shared<int>(7);
    {
        mv::InlineFunction<int(int)> empty;
        EXPECT_FALSE(empty);

        int calls = 0;
        mv::InlineFunction<int(int)> f = [owned, calls](int by) mutable {
            calls += by;
            return *owned + calls;
        };
        ASSERT_TRUE(f);
        EXPECT_EQ(owned.use_count(), 2);
        // calls goes from 0 to 1, and 7 + 1 is 8.
        EXPECT_EQ(f(1), 8);

        // The copy starts with calls at 1 and then counts alone: copy(1) gives 7 + 2, f(10) gives
        // 7 + 11, and the next copy(1) gives 7 + 3.
        mv::InlineFunction<int(int)> copy = f; // its own captures, from where f had got to
        EXPECT_EQ(owned.use_count(), 3);
        EXPECT_EQ(copy(1), 9);
        EXPECT_EQ(f(10), 18);
        EXPECT_EQ(copy(1), 10);

        mv::InlineFunction<int(int)> moved = std::move(f);
        EXPECT_FALSE(f); // NOLINT(bugprone-use-after-move): a moved-from callable is empty
        // Still three holders, namely owned, copy and moved: the move handed the captures over
        // without leaving a share behind in f.
        EXPECT_EQ(owned.use_count(), 3);
        EXPECT_EQ(moved(0), 18);

        copy = [](int by) { return -by; }; // the old captures go
        EXPECT_EQ(owned.use_count(), 2);
        EXPECT_EQ(copy(3), -3);
        // Copying a callable over one of another type takes a new share of the captures, and
        // assigning nullptr below drops it again.
        copy = moved;
        EXPECT_EQ(owned.use_count(), 3);
        copy = nullptr;
        EXPECT_FALSE(copy);
        EXPECT_EQ(owned.use_count(), 2);
    }
    EXPECT_EQ(owned.use_count(), 1);
}

} // namespace
