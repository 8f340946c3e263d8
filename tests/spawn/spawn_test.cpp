// Launching: the fruit and bomb launchers of the Classic scene, the launch behaviour and the
// single-instance guards.

#include "content/content.h"
#include "engine/physics.h"
#include "rules/downCol.h"
#include "spawn/bombss.h"
#include "spawn/fruitBehave.h"
#include "spawn/fruitSpawner.h"
#include "state/names.h"
#include "support/BladeLayer.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

// Steps the Classic scene at 60 frames a second and checks what its launchers throw, how long the
// thrown objects live and how the launchers stop. Counters in the world tell how much was thrown,
// while objects created by hand make lifetimes and launch behaviour exact to a few frames. The
// starter enables the launchers at 6 s, so tests that need them first run past that point. The
// guard test works in a bare world instead, with objects holding nothing but the guard.
std::vector<mv::GameObject*> launched(mv::World& w, bool bombs) {
    std::vector<mv::GameObject*> out;
    w.forEachObject([&](mv::GameObject& o) {
        if (o.getComponent<fruitBehave>() && (o.tag == tags::kBomb) == bombs) out.push_back(&o);
    });
    return out;
}

// Switches the miss volume off so that a game without a player goes on throwing.
void noMisses(TestWorld& t) {
    t.w().find("DownCol")->getComponent<mv::Collider>()->setColliderEnabled(false);
}

TEST(Launchers, NothingComesBeforeTheStartThenFruitFromBelowTheView) {
    TestWorld t(content::registry(), 1, 7);
    t.frames(6 * 60); // the starter switches the launchers on at 6 s
    EXPECT_TRUE(launched(t.w(), false).empty());
    t.frames(60); // the first fruit comes 0.1 to 1.0 s after the launcher is enabled
    auto fruit = launched(t.w(), false);
    ASSERT_FALSE(fruit.empty());
    mv::GameObject* f = fruit.front();
    EXPECT_EQ(f->tag, f->name) << "the copy's name is cut back to its template's";
    EXPECT_TRUE(theBladeCanCut(t.w(), *f)) << "on the layer the blade's rays see";
    EXPECT_GE(f->transform().position().z, 10.0f);
    EXPECT_LE(f->transform().position().z, 30.0f);
    EXPECT_GT(f->getComponent<mv::RigidBody>()->velocity().y, 5.0f) << "thrown upwards";
}

TEST(Launchers, FruitLivesThreeAndAHalfSecondsAndBombsFive) {
    TestWorld t(content::registry(), 1, 3);
    t.frames(6 * 60 + 2);
    // A fruit and a bomb dropped in by hand, as the launchers would.
    mv::Ref<mv::GameObject> fruit = t.w().create("Fruits/Apple", {2.0f, -6.0f, 20.0f});
    mv::Ref<mv::GameObject> bomb = t.w().create(paths::kClassicBomb, {-2.0f, -6.67f, 20.0f});
    // 210 frames are 3.5 s, so the fruit is at its last moment here and gone two frames later. The
    // 88 after that bring the total to 300, the bomb's 5 s, and three more remove it.
    t.frames(1 + 209); // first frame + 3.5 s less a frame
    EXPECT_TRUE(fruit);
    t.frames(2);
    EXPECT_FALSE(fruit);
    t.frames(88);
    EXPECT_TRUE(bomb);
    t.frames(3);
    EXPECT_FALSE(bomb);
}

TEST(Launchers, AFruitAtExactlyTheCentreSpinsButIsNotThrown) {
    TestWorld t(content::registry(), 1);
    mv::Ref<mv::GameObject> fruit = t.w().create("Fruits/Kiwi", {0.0f, 0.0f, 20.0f});
    t.frames(3);
    auto* rb = fruit->getComponent<mv::RigidBody>();
    // A throw would leave the vertical speed positive after these few frames.
    EXPECT_LT(rb->velocity().y, 0.0f) << "falls under gravity only";
    EXPECT_NEAR(rb->velocity().x, 0.0f, 1e-5f);
    EXPECT_GT(glm::length(rb->angularVelocity()), 1.0f);
}

TEST(Launchers, BombsComeEveryEightSecondsAndStopWhenTheGameEnds) {
    TestWorld t(content::registry(), 1, 11);
    noMisses(t);
    // The launcher starts at 6 s and needs another 6, so the first bomb is due at frame 720. The
    // counts are read at 715 and 725, then at 1205, just after the second is due at 1200.
    t.frames(12 * 60 - 5);
    EXPECT_EQ(t.w().counter("thrown.bomb"), 0) << "first bomb 6 s after its launcher starts";
    t.frames(10);
    EXPECT_EQ(t.w().counter("thrown.bomb"), 1);
    t.frames(8 * 60);
    EXPECT_EQ(t.w().counter("thrown.bomb"), 2);
    downCol::invokeCancel = true;
    int64_t fruitBefore = t.w().counter("thrown.fruit");
    // Long enough for two more bombs at one every 8 s, so an unchanged count shows that the
    // launcher has stopped.
    t.frames(20 * 60);
    EXPECT_EQ(t.w().counter("thrown.bomb"), 2);
    EXPECT_EQ(t.w().counter("thrown.fruit"), fruitBefore);
    EXPECT_EQ(t.w().find(names::kFruitSpawner), nullptr) << "the launcher switched itself off";
}

TEST(Launchers, ReactivatingTheFruitLauncherResetsTheTimeScale) {
    TestWorld t(content::registry(), 1);
    t.frames(6 * 60 + 2);
    // Taken while the launcher is active and kept, because find() does not return it once it is
    // switched off.
    mv::GameObject* launcher = t.w().find(names::kFruitSpawner);
    ASSERT_NE(launcher, nullptr);
    launcher->setActive(false);
    t.w().setTimeScale(0.5f);
    launcher->setActive(true);
    EXPECT_EQ(t.w().timeScale(), 1.0f);
}

TEST(Launchers, AnEmptyFruitListThrowsNothingAndSaysSo) {
    TestWorld t(content::registry(), 1);
    t.frames(6 * 60 + 1);
    mv::GameObject* launcher = t.w().find(names::kFruitSpawner);
    launcher->getComponent<fruitSpawner>()->fruits.clear();
    // Read after the list is emptied, so fruit thrown earlier does not count against the test.
    int64_t before = t.w().counter("thrown.fruit");
    t.frames(120);
    EXPECT_EQ(t.w().counter("thrown.fruit"), before);
    EXPECT_EQ(t.w().logLines().back(), "fruitSpawner: no fruit templates to throw");
}

TEST(Guards, ASecondCopyDisappearsWhileTheFirstLivesAndTakesOverAfterIt) {
    TestWorld t;
    // Creates the object and its guard inside build() and returns a reference that turns false
    // when the guard destroys the object.
    auto guarded = [&] {
        mv::GameObject* o = nullptr;
        t.w().build([&] {
            o = t.w().createObject("guarded");
            o->addComponent<bombss>();
        });
        return mv::Ref<mv::GameObject>(o);
    };
    mv::Ref<mv::GameObject> first = guarded();
    t.frame();
    mv::Ref<mv::GameObject> second = guarded();
    // The second copy still exists here, because the guard acts only when a frame runs.
    EXPECT_TRUE(second);
    t.frame();
    EXPECT_FALSE(second);
    EXPECT_TRUE(first);
    t.w().destroy(first);
    // Lets the destruction of the first take effect before the third copy is made, so that the
    // third finds the place free.
    t.frame();
    mv::Ref<mv::GameObject> third = guarded();
    t.frames(2);
    EXPECT_TRUE(third);
    EXPECT_EQ(&bombss::bss->gameObject(), third.get());
}

TEST(ClassicScene, TwentyFiveSecondsThrowPlentyOfFruitAndABomb) {
    TestWorld t(content::registry(), 1, 3);
    noMisses(t);
    // 25 s, of which the launchers run for the last 19. Bombs are due at 12 s and 20 s, so asking
    // for one leaves room.
    t.frames(1500);
    EXPECT_GT(t.w().counter("thrown.fruit"), 20);
    EXPECT_GE(t.w().counter("thrown.bomb"), 1);
}

} // namespace
