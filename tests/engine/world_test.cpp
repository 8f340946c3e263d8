// The engine layer's contract, driven through a bare World: lifecycle order, destruction,
// routines, scheduled calls, handles, templates, lookups and physics units.

#include "backends/bullet/bullet_physics.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/world.h"

#include <gtest/gtest.h>

namespace {

using mv::GameObject;
using mv::World;

// Shared by the recorders of a test, so lines from different objects stand in the order their
// hooks ran. SetUp empties it.
std::vector<std::string> gLog;

// Logs every hook it receives as "<object>.<hook>".
class Recorder : public mv::Component {
  public:
    void onCreate() override { say("create"); }
    void onEnable() override { say("enable"); }
    void onStart() override { say("start"); }
    void onUpdate() override {
        say("update");
        if (spawnOnUpdate) {
            // Cleared before the object is made, so one request makes one object and later updates
            // make none.
            spawnOnUpdate = false;
            world().createObject("late")->addComponent<Recorder>();
        }
    }
    void onDisable() override { say("disable"); }
    void onDestroy() override { say("destroy"); }
    void onTriggerEnter(mv::Collider& other) override {
        say("trigger:" + std::string(other.gameObject().name));
    }
    bool spawnOnUpdate = false;

  private:
    void say(const std::string& what) {
        // The name is read when the hook runs, so a line shows what the object was called at that
        // moment.
        gLog.push_back(std::string(gameObject().name) + "." + what);
    }
};

class Timers : public mv::Component {
  public:
    // Scheduled calls find their target by this registered name; a name that was not registered is
    // logged and nothing is scheduled.
    Timers() { method("tick", &Timers::tick); }
    void tick() { ++ticks; }
    int ticks = 0;
    std::vector<std::string> steps;
    // The wait is taken by value because a coroutine keeps its parameters in its own frame; a
    // reference could dangle after the first suspension. The same wait is awaited again in each
    // round.
    mv::Routine waits(mv::Wait w, int rounds) {
        for (int i = 0; i < rounds; ++i) {
            co_await w;
            steps.push_back("f" + std::to_string(world().frameCount()));
        }
    }
};

struct WorldTest : ::testing::Test {
    // Declared before the world, so it is destroyed after it: the world is given a pointer to this
    // registry.
    mv::Registry registry;
    std::unique_ptr<World> world;
    mv::InputState input;

    void SetUp() override {
        gLog.clear();
        registry.addTemplate("Things/Crate", [](GameObject& o) {
            o.tag = "crate";
            o.addComponent<Recorder>();
        });
        registry.addScene(0, [](World& w) { w.createObject("first")->addComponent<Recorder>(); });
        registry.addScene(1, [](World& w) { w.createObject("second")->addComponent<Recorder>(); });
        mv::WorldDesc d;
        d.physics = mv::makeBulletPhysics();
        d.registry = &registry;
        world = std::make_unique<World>(std::move(d));
    }
    // Steps of 1/60 s, so 60 frames make one second of real time. The frame counts in the tests
    // sit a little to either side of a deadline.
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i)
            world->step(1.0 / 60.0, input);
    }
};

TEST_F(WorldTest, LifecycleRunsCreateEnableThenStartBeforeTheFirstUpdate) {
    GameObject* a = world->createObject("a");
    a->addComponent<Recorder>();
    // Create and enable run inside addComponent, before a frame has passed, while start waits for
    // the first step.
    EXPECT_EQ(gLog, (std::vector<std::string>{"a.create", "a.enable"}));
    frames(2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a.create", "a.enable", "a.start", "a.update",
                                              "a.update"}));
}

TEST_F(WorldTest, AnObjectCreatedDuringUpdateStartsInTheNextFrame) {
    world->createObject("a")->addComponent<Recorder>()->spawnOnUpdate = true;
    frames(1); // a: start, update (creates "late": create, enable)
    gLog.clear();
    frames(1);
    // Waiting starts run ahead of the frame's updates, so late.start comes before a.update even
    // though a is the older object.
    EXPECT_EQ(gLog, (std::vector<std::string>{"late.start", "a.update", "late.update"}));
}

TEST_F(WorldTest, InactiveObjectsWaitForTheirFirstActivation) {
    GameObject* o = world->createObject("o");
    // Switched off before the component is added; otherwise create and enable would run at once.
    o->setActive(false);
    o->addComponent<Recorder>();
    frames(3);
    EXPECT_TRUE(gLog.empty());
    o->setActive(true);
    EXPECT_EQ(gLog, (std::vector<std::string>{"o.create", "o.enable"}));
    frames(1);
    o->setActive(false);
    o->setActive(true);
    // Create and start happen once in a component's life. Switching the object off and on again
    // repeats only disable and enable.
    EXPECT_EQ(gLog, (std::vector<std::string>{"o.create", "o.enable", "o.start", "o.update",
                                              "o.disable", "o.enable"}));
}

TEST_F(WorldTest, DestroyHappensAtTheEndOfTheFrameAndTheEarliestRequestWins) {
    GameObject* o = world->createObject("o");
    mv::Ref<GameObject> ref(o);
    world->destroy(o, 1.0);
    world->destroy(o, 3.0); // later: neither postpones nor repeats
    // 59 frames are 0.983 s, just short of the 1 s request. Two more make 1.017 s, past it but far
    // from the 3 s one.
    frames(59);
    EXPECT_TRUE(ref);
    frames(2);
    EXPECT_FALSE(ref);

    GameObject* now = world->createObject("now");
    now->addComponent<Recorder>();
    mv::Ref<GameObject> nowRef(now);
    world->destroy(now);
    EXPECT_TRUE(nowRef) << "still readable until the end of the frame";
    // A pending removal does not hide an object from lookups either; that changes only when the
    // frame ends.
    EXPECT_EQ(world->find("now"), now);
    frames(1);
    EXPECT_FALSE(nowRef);
    EXPECT_EQ(gLog.back(), "now.destroy");
}

TEST_F(WorldTest, ObjectsFallingDueInOneFrameGoInCreationOrder) {
    std::vector<GameObject*> o;
    for (const char* name : {"a", "b", "c", "d"}) {
        o.push_back(world->createObject(name));
        o.back()->addComponent<Recorder>();
    }
    frames(1);
    // Asked in another order and with other delays, all due by the same end of frame.
    world->destroy(o[3], 0.01);
    world->destroy(o[1]);
    world->destroy(o[2], 5.0);
    world->destroy(o[2], 0.005); // an earlier request replaces the later one
    world->destroy(o[0], 0.012);
    // Emptied after the requests, so what follows was logged by the one frame in which the four
    // delays fall due. The longest, 0.012 s, is shorter than a frame of 0.0167 s.
    gLog.clear();
    frames(1);
    std::vector<std::string> destroyed;
    for (const std::string& line : gLog)
        if (line.ends_with(".destroy")) destroyed.push_back(line);
    EXPECT_EQ(destroyed,
              (std::vector<std::string>{"a.destroy", "b.destroy", "c.destroy", "d.destroy"}));
    // 400 frames are 6.7 s, long enough for the replaced 5 s request to come up after its object
    // has gone.
    frames(400); // the stale 5 s request finds nothing
    EXPECT_EQ(world->objectCount(), 0u);
}

TEST_F(WorldTest, AnAnimatorThatFinishedPlaysAgainOnEachTriggerAndEachEnable) {
    GameObject* o = world->createObject("o");
    std::vector<float> seen;
    auto* anim = o->addComponent<mv::Animator>();
    // The callback writes to seen by reference, so each value the tween passes can be checked.
    // Both tweens share it and are told apart by when they run.
    auto record = [&](GameObject&, float t) { seen.push_back(t); };
    anim->whileEnabled = mv::Tween{0.05f, false, record};
    anim->triggers["pop"] = mv::Tween{0.05f, false, record};
    o->setActive(false);
    o->setActive(true); // plays whileEnabled from its start
    frames(10);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 1.0f);
    // Round 0 wakes the animator by trigger, round 1 by switching the object off and on.
    for (int round = 0; round < 2; ++round) {
        seen.clear();
        frames(5);
        EXPECT_TRUE(seen.empty()) << "finished: nothing more until woken";
        if (round == 0)
            anim->setTrigger("pop");
        else {
            o->setActive(false);
            o->setActive(true);
        }
        frames(10);
        ASSERT_GE(seen.size(), 3u) << "round " << round;
        // The first value being 0 shows that the tween begins again instead of going on from its
        // finished state. The second must already have moved, and the last must land exactly on 1.
        EXPECT_EQ(seen.front(), 0.0f);
        EXPECT_GT(seen[1], 0.0f);
        EXPECT_EQ(seen.back(), 1.0f);
    }
}

TEST_F(WorldTest, DelayedDestroyWaitsWhileTimeIsStopped) {
    GameObject* o = world->createObject("o");
    mv::Ref<GameObject> ref(o);
    world->destroy(o, 0.5);
    world->setTimeScale(0.0f);
    // Two seconds of frames pass, four times the delay, but none of it is game time.
    frames(120);
    EXPECT_TRUE(ref);
    world->setTimeScale(1.0f);
    // The full 0.5 s is still to run, and 31 frames cover 0.517 s of it.
    frames(31);
    EXPECT_FALSE(ref);
}

TEST_F(WorldTest, RoutinesWaitInScaledOrRealTimeAndStopWithTheirObject) {
    // The routine waits three times in a row, so expectSteps counts how many of its waits ended
    // within the frames given. At half speed, 61 frames are 0.508 s of game time, enough for one.
    struct Case {
        mv::Wait wait;
        float timeScale;
        int frames;
        size_t expectSteps;
    };
    const Case cases[] = {
        {mv::seconds(0.5), 1.0f, 29, 0}, // 0.483 s
        {mv::seconds(0.5), 1.0f, 31, 1},
        {mv::seconds(0.5), 0.0f, 200, 0}, // game time stands still
        {mv::seconds(0.5), 0.5f, 61, 1},  // half speed: 1 s of frames
        {mv::realtimeSeconds(0.5), 0.0f, 31, 1},
        {mv::seconds(0.0), 1.0f, 1, 1}, // next frame at the earliest
        {mv::nextFrame(), 1.0f, 3, 3},
    };
    for (const Case& c : cases) {
        GameObject* o = world->createObject("r");
        auto* t = o->addComponent<Timers>();
        world->setTimeScale(c.timeScale);
        t->startRoutine(t->waits(c.wait, 3));
        EXPECT_TRUE(t->steps.empty()) << "the body runs to its first wait only";
        frames(c.frames);
        EXPECT_EQ(t->steps.size(), c.expectSteps)
            << "scale " << c.timeScale << " frames " << c.frames;
        // The routine may have rounds left, so its object is removed before the next case changes
        // the time scale.
        world->destroy(o);
        frames(1);
    }
    world->setTimeScale(1.0f);
    GameObject* o = world->createObject("r");
    auto* t = o->addComponent<Timers>();
    t->startRoutine(t->waits(mv::seconds(0.1), 5));
    // Switching the object off ends its routines for good. Had they resumed, the five waits of 0.1
    // s would have fitted into the 60 frames below.
    o->setActive(false);
    o->setActive(true); // stopped routines do not come back
    frames(60);
    EXPECT_TRUE(t->steps.empty());
    EXPECT_EQ(t->runningRoutines(), 0u);
}

TEST_F(WorldTest, ScheduledCallsRunWhileInactiveAndStopOnCancel) {
    GameObject* o = world->createObject("s");
    auto* t = o->addComponent<Timers>();
    t->scheduleRepeating("tick", 0.1, 0.001); // shorter than a frame: once per frame
    frames(5);
    EXPECT_EQ(t->ticks, 0); // 0.083 s
    frames(5);
    // The first call falls due at 0.1 s, in the sixth frame, so frames 6 to 10 give five ticks. A
    // 0.001 s interval does not lead to several calls in one frame.
    EXPECT_EQ(t->ticks, 5);
    o->setActive(false);
    frames(10);
    // Unlike routines, scheduled calls go on while the object is inactive: 5 + 10 makes 15.
    EXPECT_EQ(t->ticks, 15);
    t->cancelScheduled("tick");
    frames(10);
    EXPECT_EQ(t->ticks, 15);
    t->schedule("tick", 0.0);
    frames(1);
    EXPECT_EQ(t->ticks, 16);
    t->schedule("nope", 0.0);
    // The name is looked up when the call is requested, so the message is there without a frame
    // having run.
    EXPECT_EQ(world->logLines().back(), "no method \"nope\" to schedule");
}

// The pause screen's hold on the clock: writes of the scale while it holds are kept for its
// end, a second hold changes nothing, and a scene load ends it (the screen goes with its scene).
TEST_F(WorldTest, AHeldClockKeepsTheScaleWrittenMeanwhileForTheRelease) {
    // loadSceneNow acts at once, without a step, so the clock still stands at 0 for the check
    // below.
    ASSERT_TRUE(world->loadSceneNow(0));
    world->setTimeScale(0.5f);
    world->holdTime();
    world->holdTime();
    EXPECT_EQ(world->timeScale(), 0.0f);
    frames(30);
    EXPECT_EQ(world->time(), 0.0);
    world->setTimeScale(1.0f);
    world->setTimeScale(2.0f);
    EXPECT_EQ(world->timeScale(), 0.0f) << "nothing sets it above 0 while held";
    // One release ends the hold although holdTime was called twice: holds are not counted. The
    // release below then has nothing to undo.
    world->releaseTime();
    EXPECT_EQ(world->timeScale(), 2.0f) << "the last scale written";
    world->releaseTime();
    EXPECT_EQ(world->timeScale(), 2.0f);

    world->holdTime();
    // Written while held, so it must come into force when the scene load ends the hold.
    world->setTimeScale(1.0f);
    world->loadScene(1);
    frames(1);
    EXPECT_FALSE(world->timeHeld());
    EXPECT_EQ(world->timeScale(), 1.0f);
}

TEST_F(WorldTest, RefsEmptyAfterDestroyAndAfterASceneLoad) {
    ASSERT_TRUE(world->loadSceneNow(0));
    GameObject* first = world->find("first");
    ASSERT_NE(first, nullptr);
    mv::Ref<GameObject> ref(first);
    mv::Ref<Recorder> comp(first->getComponent<Recorder>());
    GameObject* keep = world->createObject("keeper");
    // Marks the object to outlive the scene change; first is left unmarked and goes with its
    // scene.
    world->dontDestroyOnLoad(keep);
    world->loadScene(1);
    EXPECT_EQ(world->activeScene(), 0) << "a load takes effect at the end of the frame";
    frames(1);
    EXPECT_EQ(world->activeScene(), 1);
    EXPECT_FALSE(ref);
    // A ref to a component empties along with its object, so holders need no separate notice.
    EXPECT_FALSE(comp);
    EXPECT_NE(world->find("keeper"), nullptr);
    EXPECT_NE(world->find("second"), nullptr);
    // A slot reused by a new object does not revive an old handle.
    for (int i = 0; i < 10; ++i)
        world->createObject("filler");
    EXPECT_FALSE(ref);
}

TEST_F(WorldTest, TemplatesMakeNamedCopiesAndUnknownPathsOrScenesStopDebugOrCreateNothing) {
    mv::Ref<GameObject> crate = world->create("Things/Crate", {1.0f, 2.0f, 3.0f});
    ASSERT_TRUE(crate);
    // The copy takes the last part of the path as its name, with (Clone) added. The logged hooks
    // carry that name, so it is set before create runs.
    EXPECT_EQ(crate->name, "Crate(Clone)");
    EXPECT_EQ(crate->transform().position(), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(gLog, (std::vector<std::string>{"Crate(Clone).create", "Crate(Clone).enable"}));
#ifdef MERVOLA_DEBUG
    // A debug build stops on an unknown path or index, so mistakes in the data are noticed early.
    // The other branch checks that such a request is logged and leaves the world as it was.
    EXPECT_DEATH(world->create("Things/Nothing"), "unknown template: \"Things/Nothing\"");
    EXPECT_DEATH(world->loadScene(7), "unknown scene index 7");
#else
    size_t before = world->objectCount();
    EXPECT_FALSE(world->create("Things/Nothing"));
    EXPECT_EQ(world->objectCount(), before);
    EXPECT_EQ(world->logLines().back(), "unknown template: \"Things/Nothing\"; nothing created");
    const int scene = world->activeScene();
    world->loadScene(7);
    // A load takes effect at the end of a frame, so one must run before the active scene says
    // anything.
    frames();
    EXPECT_EQ(world->activeScene(), scene);
    EXPECT_EQ(world->logLines().back(), "unknown scene index 7; not loaded");
#endif
}

TEST_F(WorldTest, LookupsSeeActiveObjectsOnlyAndTheEarliestWins) {
    GameObject* parent = world->createObject("p");
    GameObject* kid = world->createObject("x");
    kid->tag = "t";
    kid->transform().setParent(parent);
    GameObject* later = world->createObject("x");
    later->tag = "t";
    // Both objects are named x and both are active, so the one created first is returned.
    EXPECT_EQ(world->find("x"), kid);
    // Only the parent is switched off. The child's own setting is untouched, yet lookups by name
    // and by tag now pass it over.
    parent->setActive(false); // the child is inactive in the hierarchy
    EXPECT_EQ(world->find("x"), later);
    EXPECT_EQ(world->findWithTag("t"), later);
    later->setActive(false);
    EXPECT_EQ(world->find("x"), nullptr);
    EXPECT_EQ(world->findObjectOfType<mv::Camera>(), nullptr);
}

struct PhysicsTest : WorldTest {
    GameObject* body(const std::string& name, glm::vec3 at, float mass = 1.0f, int layer = 0) {
        GameObject* o = nullptr;
        // Outside a build, addComponent runs create and enable at once. Here the layer, position,
        // mass and radius are set before the build returns.
        world->build([&] {
            o = world->createObject(name);
            o->layer = layer;
            o->transform().setLocalPosition(at);
            o->addComponent<mv::RigidBody>()->mass = mass;
            o->addComponent<mv::SphereCollider>()->radius = 0.5f;
        });
        return o;
    }
};

TEST_F(PhysicsTest, AForceActsOverOneFixedStep) {
    for (float mass : {1.0f, 2.5f}) {
        GameObject* o = body("b", {0, 0, 0}, mass);
        auto* rb = o->getComponent<mv::RigidBody>();
        rb->addForce({500.0f, 0.0f, 0.0f});
        frames(2); // 0.033 s: exactly one fixed step of 0.02 s
        // One step adds force times 0.02 s over mass: 10 for a mass of 1 and 4 for 2.5. Gravity
        // adds the same -0.196 to both, as it does not depend on mass.
        EXPECT_NEAR(rb->velocity().x, 500.0f * 0.02f / mass, 1e-3f);
        EXPECT_NEAR(rb->velocity().y, -9.81f * 0.02f, 1e-3f);
        // More steps run in these frames, so a force kept beyond its step would raise the speed
        // further.
        frames(3);
        EXPECT_NEAR(rb->velocity().x, 500.0f * 0.02f / mass, 1e-3f) << "no lasting force";
        // Removed so that the next body, made at the same place, has nothing to collide with.
        world->destroy(o);
        frames(1);
    }
}

TEST_F(PhysicsTest, KinematicBodiesHoldAndSwitchedOffCollidersAreInvisible) {
    GameObject* o = body("target", {0, 0, 20}, 1.0f, 10);
    auto* rb = o->getComponent<mv::RigidBody>();
    rb->setKinematic(true);
    rb->addForce({0, 1000, 0});
    frames(30);
    // Compared exactly, not nearly: neither gravity nor the force may move a kinematic body at
    // all.
    EXPECT_EQ(o->transform().position(), glm::vec3(0, 0, 20));

    auto hit = world->raycast({0, 0, -10}, {0, 0, 1}, 100.0f, 1u << 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->gameObject(), o);
    // The ray starts at z -10 and meets the sphere's near side at 20 - 0.5, so it travels 29.5.
    // The ray of length 20 below ends at z 10.
    EXPECT_NEAR(hit->distance, 29.5f, 1e-3f);
    EXPECT_FALSE(world->raycast({0, 0, -10}, {0, 0, 1}, 100.0f, 1u << 3)) << "other layer";
    EXPECT_FALSE(world->raycast({0, 0, -10}, {0, 0, 1}, 20.0f, 1u << 10)) << "too short";
    o->getComponent<mv::Collider>()->setColliderEnabled(false);
    EXPECT_FALSE(world->raycast({0, 0, -10}, {0, 0, 1}, 100.0f, 1u << 10));

    o->getComponent<mv::Collider>()->setColliderEnabled(true);
    rb->setKinematic(false);
    // Two frames are 0.033 s, longer than a fixed step of 0.02 s, so gravity has acted at least
    // once.
    frames(2);
    EXPECT_LT(rb->velocity().y, 0.0f) << "simulated again";
}

TEST_F(PhysicsTest, RaysBetweenStepsSeeWhatTheGameMovedOrChangedSinceTheLastStep) {
    // A parent with a collider below it, and many bodies that come and go around it.
    GameObject* parent = nullptr;
    GameObject* child = nullptr;
    world->build([&] {
        parent = world->createObject("parent");
        child = world->createObject("child");
        child->layer = 10;
        child->transform().setParent(parent);
        child->transform().setLocalPosition({0, 0, 20});
        child->addComponent<mv::SphereCollider>()->radius = 0.5f;
    });
    // The hit must be the child itself, so a ray stopped by another body does not count. The mask
    // defaults to the child's first layer.
    auto hitsAt = [&](float x, uint32_t mask = 1u << 10) {
        auto hit = world->raycast({x, 0, -10}, {0, 0, 1}, 100.0f, mask);
        return hit && &hit->collider->gameObject() == child;
    };
    EXPECT_TRUE(hitsAt(0));
    for (int round = 0; round < 3; ++round) {
        // No physics step in between: only the game's own moves.
        const auto x = static_cast<float>(round + 1) * 3.0f;
        // Only the parent moves. The collider belongs to the child, so the ray must follow a
        // change made further up the hierarchy.
        parent->transform().setPosition({x, 0, 0});
        EXPECT_TRUE(hitsAt(x)) << "round " << round;
        // The places are 3 apart and the sphere's radius is 0.5, so a hit here would mean that the
        // old position was still in use.
        EXPECT_FALSE(hitsAt(x - 3.0f));
        // Bodies removed in bulk (their list is swept) leave the others where they are.
        for (int i = 0; i < 40; ++i)
            world->destroy(body("filler", {-20.0f - static_cast<float>(i), 0, 0}));
        frames(1);
        // Asked again after the removals, because clearing out the 40 fillers must not lose or
        // misplace the collider that stays.
        EXPECT_TRUE(hitsAt(x));
    }
    // A layer switched together with a move.
    child->layer = 3;
    parent->transform().setPosition({0, 0, 0});
    // The layer is written as a plain field, with no call to announce it. The old mask must miss
    // at the new place, and the new mask must hit.
    EXPECT_FALSE(hitsAt(0));
    EXPECT_TRUE(hitsAt(0, 1u << 3));
    // A move made just before the end of a frame that sweeps the lists is still seen.
    parent->transform().setPosition({5, 0, 0});
    for (int i = 0; i < 40; ++i)
        world->destroy(body("filler", {-20.0f - static_cast<float>(i), 0, 0}));
    // With time stopped, no fixed step follows the removals that could bring the moved collider up
    // to date, so the ray depends on the move having been remembered.
    world->setTimeScale(0.0f); // and no step after it
    frames(1);
    EXPECT_TRUE(hitsAt(5, 1u << 3));
}

TEST_F(PhysicsTest, TriggersReportEachEnteringBodyOnce) {
    world->build([&] {
        GameObject* volume = world->createObject("volume");
        // The box is 2 high and centred at -5, so its top is at -4. The faller's underside starts
        // at -2.5 and reaches it after about 0.55 s.
        volume->transform().setLocalPosition({0, -5, 0});
        auto* box = volume->addComponent<mv::BoxCollider>();
        box->size = {20, 2, 20};
        box->isTrigger = true;
        volume->addComponent<Recorder>();
    });
    body("faller", {0, -2, 0});
    GameObject* off = body("off", {3, -2, 0});
    off->getComponent<mv::Collider>()->setColliderEnabled(false);
    // The recorder has already logged its create and enable; from here the log holds what the
    // frames bring.
    gLog.clear();
    frames(120);
    // Two seconds take the faller into the volume and out below it. It overlaps the box for
    // several steps, but entering is reported once.
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "volume.trigger:faller"), 1);
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "volume.trigger:off"), 0);
}

} // namespace
