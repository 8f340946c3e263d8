// The engine's block pool and the tweens' inline callables: what a game makes and removes all
// the time reuses memory, and a callable kept inline behaves as std::function does.

#include "backends/bullet/bullet_physics.h"
#include "engine/inline_function.h"
#include "engine/pool.h"
#include "engine/render.h"
#include "engine/world.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

#if !defined(__SANITIZE_ADDRESS__) // there every block goes back to the heap, to catch misuse

TEST(BlockPool, ARemovedObjectsMemoryAndNameGoToTheNextCopy) {
    mv::Registry registry;
    registry.addTemplate("Effects/ALongEnoughTemplateName", [](mv::GameObject& o) {
        o.addComponent<mv::SpriteRenderer>();
        o.addComponent<mv::Animator>()->triggers.emplace("pop", mv::Tween{});
    });
    mv::WorldDesc d;
    d.physics = mv::makeBulletPhysics();
    d.registry = &registry;
    mv::World world(std::move(d));

    mv::Ref<mv::GameObject> first = world.create("Effects/ALongEnoughTemplateName");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "ALongEnoughTemplateName(Clone)");
    const void* object = first.get();
    const void* sprite = first->getComponent<mv::SpriteRenderer>();
    const char* name = first->name.data();
    world.destroy(first);
    world.step(1.0 / 60.0, {});
    EXPECT_FALSE(first);

    mv::Ref<mv::GameObject> second = world.create("Effects/ALongEnoughTemplateName");
    ASSERT_TRUE(second);
    EXPECT_EQ(second.get(), object);
    EXPECT_EQ(second->getComponent<mv::SpriteRenderer>(), sprite);
    EXPECT_EQ(second->name.data(), name);
    EXPECT_EQ(second->name, "ALongEnoughTemplateName(Clone)");
}

TEST(BlockPool, BlocksAreReusedWithinTheirSizeClassOnly) {
    void* a = mv::poolAllocate(40);
    mv::poolFree(a, 40);
    void* b = mv::poolAllocate(48); // the same 16-byte class
    EXPECT_EQ(b, a);
    void* c = mv::poolAllocate(64);
    EXPECT_NE(c, a);
    mv::poolFree(b, 48);
    mv::poolFree(c, 64);

    void* big = mv::poolAllocate(1 << 20); // beyond the classes: the heap's own
    mv::poolFree(big, 1 << 20);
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
