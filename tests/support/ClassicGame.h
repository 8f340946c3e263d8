#pragma once
// A whole Classic game (scene 1) through app::Session, entered from the menu so that the
// advertising controller is alive. After the start the launchers and the double-score throws
// are switched off: the test places every fruit itself, held still at a known screen point,
// and cuts it with the real blade (press, move, release), or drops it into the miss volume.

#include "app/Session.h"
#include "blade/Controller.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "rules/downCol.h"
#include "screens/UIManager.h"

#include <string>
#include <string_view>
#include <vector>

// How many objects a stroke cuts in one frame of it (frame 0 holds the first cut).
struct CutsAt {
    int frame;
    int count;
};

struct ClassicGame {
    app::Session s;
    Controller* c = nullptr;
    downCol* misses = nullptr;
    bool held = false;
    glm::vec2 pointer{0.0f};

    static app::SessionDesc describe(std::string dataDir, uint64_t seed) {
        app::SessionDesc d;
        d.scene = 0;
        d.seed = seed;
        d.dataDir = std::move(dataDir);
        return d;
    }
    explicit ClassicGame(std::string dataDir = {}, uint64_t seed = 1, int scene = 1)
        : s(describe(std::move(dataDir), seed)) {
        s.frame(); // the advertising controller's first run: it requests both ads
        world().loadScene(scene);
        s.frame();
    }

    mv::World& world() { return s.world(); }
    double now() { return world().time(); }

    // Runs to 6 s into the scene, when the starter switches the blade and the launchers on.
    // `throwsDouble` keeps the double-score fruit coming every ten seconds.
    void begin(bool throwsDouble = false) {
        s.run(6 * 60 + 2);
        attach();
        world()
            .find("fruitSpawner")
            ->setActive(false); // its bomb launcher throws only while it is on
        if (!throwsDouble) c->cancelScheduled("doubleSpawner");
    }
    // The scene's controller and miss detector (again after a reload).
    void attach() {
        c = world().findObjectOfType<Controller>();
        misses = world().findObjectOfType<downCol>();
    }

    // Seconds of game time, frame by frame.
    void runFor(double seconds) { s.run(static_cast<long>(seconds * 60.0 + 0.5)); }
    // Frames until the game clock has reached `t`.
    void runTo(double t) {
        while (now() < t)
            s.frame();
    }
    // Just before and just after a moment: two frames either side.
    static constexpr double kFrames2 = 2.0 / 60.0;

    // A launched object from `path`, held still at the screen point `px`, on the fruit plane.
    mv::Ref<mv::GameObject> place(std::string_view path, glm::vec2 px) {
        glm::vec3 at = world().mainCamera()->screenToWorld({px.x, px.y, 30.0f});
        mv::Ref<mv::GameObject> o = world().create(path, at);
        o->getComponent<mv::RigidBody>()->setKinematic(true);
        return o;
    }
    // Fruit in a row at the given screen x, all at height y.
    std::vector<mv::Ref<mv::GameObject>> row(const std::vector<float>& xs, float y,
                                             std::string_view path = "Fruits/Apple") {
        std::vector<mv::Ref<mv::GameObject>> out;
        for (float x : xs)
            out.push_back(place(path, {x, y}));
        return out;
    }

    // One frame with the blade down at `px`: a press on the first, a move after that.
    void bladeAt(glm::vec2 px) {
        if (held) {
            s.move(px.x, px.y);
        } else {
            s.press(px.x, px.y);
            held = true;
        }
        pointer = px;
        s.frame();
    }
    // Places objects from `path` along a row at height y and strokes right through them, so
    // that each frame of the plan cuts exactly its share: the objects of a frame lie on that
    // frame's new trail segment, 100 px apart. The blade stays down at the end.
    void strokeThrough(const std::vector<CutsAt>& plan, std::string_view path = "Fruits/Apple",
                       float y = 360.0f) {
        constexpr float kStep = 100.0f;
        float x = 100.0f;
        std::vector<float> xs;
        for (const CutsAt& p : plan)
            for (int i = 0; i < p.count; ++i)
                xs.push_back(x += kStep);
        row(xs, y, path);
        s.frame(); // in the physics world before the blade comes
        bladeAt({40.0f, y});
        x = 100.0f;
        bladeAt({x, y}); // the whole trail now lies here, left of the first object
        size_t next = 0;
        for (int f = 0; next < plan.size(); ++f) {
            if (plan[next].frame == f) x += kStep * static_cast<float>(plan[next++].count);
            bladeAt({x, y});
        }
    }
    // A separate stroke: cuts `n` fruit in one frame, lifts the blade and waits out its tail.
    void stroke(int n) {
        strokeThrough({{0, n}});
        lift();
        s.run(30);
    }
    void lift() {
        s.release(pointer.x, pointer.y);
        held = false;
        s.frame();
    }
    // A tap on one point: cuts what lies under it this frame.
    void tap(glm::vec2 px) {
        bladeAt(px);
        lift();
    }

    // Screen points far enough apart that a tap on one never touches another's object.
    static glm::vec2 spot(int i) {
        return {160.0f + 160.0f * static_cast<float>(i % 7),
                160.0f + 200.0f * static_cast<float>((i / 7) % 3)};
    }
    // Places an object at `px` and taps it. Returns the game time of the frame of the cut.
    double cutAt(glm::vec2 px, std::string_view path = "Fruits/Apple") {
        place(path, px);
        s.frame();
        bladeAt(px);
        double t = now();
        lift();
        return t;
    }

    // Drops the objects into the miss volume from just above it. Returns in the frame in which
    // the miss detector counted them (then its lives check has run once), or after a second.
    std::vector<mv::Ref<mv::GameObject>> drop(const std::vector<std::string>& paths) {
        std::vector<mv::Ref<mv::GameObject>> out;
        float x = -4.0f;
        for (const std::string& p : paths) {
            mv::Ref<mv::GameObject> o = world().create(p, {x, -6.5f, 20.0f});
            // Held for its first frame, so that its launch push is ignored; then it falls.
            o->getComponent<mv::RigidBody>()->setKinematic(true);
            out.push_back(o);
            x += 2.0f;
        }
        s.frame();
        for (auto& o : out)
            if (o) o->getComponent<mv::RigidBody>()->setKinematic(false);
        const int before = misses->colOccure;
        for (int i = 0; i < 60 && misses->colOccure == before; ++i)
            s.frame();
        return out;
    }

    UIManager* ui() { return world().findObjectOfType<UIManager>(); }

    int count(std::string_view name) {
        int n = 0;
        world().forEachObject([&](mv::GameObject& o) { n += o.name == name ? 1 : 0; });
        return n;
    }
    int plays(std::string_view clip) {
        int n = 0;
        for (const mv::PlayRecord& r : *s.audio().records())
            n += r.clip == clip ? 1 : 0;
        return n;
    }
};
