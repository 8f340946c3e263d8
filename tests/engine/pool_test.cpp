// The game's memory and the tweens' inline callables: what a game makes and removes all the
// time reuses memory, and a callable kept inline behaves as std::function does.

#include "backends/bullet/bullet_physics.h"
#include "engine/inline_function.h"
#include "engine/physics.h"
#include "engine/pool.h"
#include "engine/render.h"
#include "engine/world.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <memory_resource>
#include <vector>

namespace {

TEST(GameMemory, IsWhereEveryStdPmrContainerTakesItsRoom) {
    EXPECT_EQ(std::pmr::get_default_resource(), mv::gameMemory());
    std::pmr::vector<int> list;
    EXPECT_EQ(list.get_allocator().resource(), mv::gameMemory());
}

TEST(GameMemory, APooledObjectIsAlignedAsOperatorNewWouldAlignIt) {
    struct Odd : mv::Pooled {
        char bytes[24]; // a size whose own pool would place blocks 8 bytes apart
    };
    std::vector<std::unique_ptr<Odd>> odds;
    for (int i = 0; i < 8; ++i) {
        odds.push_back(std::make_unique<Odd>());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(odds.back().get()) % alignof(std::max_align_t),
                  0u);
    }
}

#if !defined(__SANITIZE_ADDRESS__) // there every block goes back to the heap, to catch misuse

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
        world.step(1.0 / 60.0, {});
        for (mv::Ref<mv::GameObject>& c : copies)
            EXPECT_FALSE(c);
    };
    makeAndRemove(20);
    const std::size_t warm = mv::poolGrowth();
    for (int round = 0; round < 5; ++round)
        makeAndRemove(20);
    EXPECT_EQ(mv::poolGrowth(), warm) << "objects, components, names and bodies reuse their room";
    makeAndRemove(400);
    EXPECT_GT(mv::poolGrowth(), warm) << "more alive at once than ever before takes more";
}

#endif

TEST(InlineFunction, CopiesMovesAndReleasesItsCapturesAsStdFunctionDoes) {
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
        EXPECT_EQ(f(1), 8);

        mv::InlineFunction<int(int)> copy = f; // its own captures, from where f had got to
        EXPECT_EQ(owned.use_count(), 3);
        EXPECT_EQ(copy(1), 9);
        EXPECT_EQ(f(10), 18);
        EXPECT_EQ(copy(1), 10);

        mv::InlineFunction<int(int)> moved = std::move(f);
        EXPECT_FALSE(f); // NOLINT(bugprone-use-after-move): a moved-from callable is empty
        EXPECT_EQ(owned.use_count(), 3);
        EXPECT_EQ(moved(0), 18);

        copy = [](int by) { return -by; }; // the old captures go
        EXPECT_EQ(owned.use_count(), 2);
        EXPECT_EQ(copy(3), -3);
        copy = moved;
        EXPECT_EQ(owned.use_count(), 3);
        copy = nullptr;
        EXPECT_FALSE(copy);
        EXPECT_EQ(owned.use_count(), 2);
    }
    EXPECT_EQ(owned.use_count(), 1);
}

} // namespace
