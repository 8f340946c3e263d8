#include "screens/cutmanager.h"

#include "ads/AdsCotroller.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/world.h"
#include "screens/UIManager.h"
#include "screens/basicUI.h"
#include "state/globalValue.h"
#include "state/names.h"

#include <array>
#include <string_view>

namespace {
constexpr float kTrailZ = -7.0f;
constexpr int kSwishPoints = 7; // the trail must be this long for a swish
// Every layer but "ignore raycast" (2).
constexpr uint32_t kDefaultLayers = ~(1u << 2);
constexpr float kUnlimited = 10000.0f; // world units: beyond the far plane
constexpr float kShadeDepth = 78.0f;   // stains lie on the board
constexpr float kEffectLife = 2.5f;    // seconds a cut's slice, splash and stain last
constexpr float kThrowForce = 400.0f;  // the push up of the mode fruit not chosen

// What a cut of each mode fruit does: which fruit fly off (in this order) and how it breaks.
struct MenuChoice {
    const char* tag;
    int others[2]; // 0 classic, 1 time, 2 relax
    const char* slice;
    float sliceScale;
    const char* splash;
    const char* shade;
};
constexpr std::array<MenuChoice, 3> kChoices{{
    {tags::kClassic,
     {1, 2},
     "Slices/startMoving",
     1.0f,
     "Splash/OrangeSplash",
     "Shades/OrangeShade"},
    {tags::kTime,
     {0, 2},
     "Slices/timerSlice",
     0.9f,
     "Splash/WatermelonSplash",
     "Shades/WatermelonShade"},
    {tags::kRelax, {1, 0}, "Slices/Relaxmoving", 1.4f, "Splash/AppleSplash", "Shades/AppleShade"},
}};

void setShown(mv::GameObject* o, bool shown) {
    if (o && o->activeSelf() != shown) o->setActive(shown);
}

bool shown(const mv::GameObject* o) {
    return o && o->activeSelf();
}
} // namespace

void cutmanager::onCreate() {
    world().setTimeScale(1.0f);
    method("handManager", &cutmanager::handManager);
    method("handFalse", &cutmanager::handFalse);
    if (world().activeScene() == 0) {
        scheduleRepeating("handManager", 0.1, 5.0);
        scheduleRepeating("handFalse", 0.1, 8.0);
    }
}

void cutmanager::onStart() {
    globalValue::trailStopper = false;
    tr = gameObject().getComponent<mv::TrailRenderer>();
    if (world().activeScene() == 0) startRoutine(musicWait());
}

// The hint is for the menu itself: a services screen over it keeps it hidden.
void cutmanager::handManager() {
    if (!servicesScreenOpen(world())) setShown(Hand.get(), true);
}

void cutmanager::handFalse() {
    setShown(Hand.get(), false);
}

void cutmanager::backBtn() {
    // With a services screen open, the back key closes that screen and nothing else.
    if (servicesScreenOpen(world())) return;
    if (SelectionCanvas && SelectionCanvas->activeSelf()) world().loadScene(0);
}

mv::Routine cutmanager::musicWait() {
    co_await mv::seconds(0.5);
    setShown(bgPlayer.get(), true);
}

mv::Routine cutmanager::handDestroy() {
    co_await mv::seconds(2.5);
    setShown(Hand.get(), false);
}

mv::Routine cutmanager::selectionWait() {
    startRoutine(iswaitads());
    co_await mv::seconds(3.0);
    setShown(SelectionCanvas.get(), true);
    setShown(startCanvas.get(), false);
    startRoutine(destWait());
}

mv::Routine cutmanager::iswaitads() {
    co_await mv::seconds(0.2);
    AdsCotroller::ShowAdsbanner();
}

mv::Routine cutmanager::destWait() {
    co_await mv::seconds(3.0);
    setShown(fadeinOut.get(), false);
}

mv::Routine cutmanager::classicWait() {
    co_await mv::seconds(3.0);
    world().loadScene(1);
}

mv::Routine cutmanager::timeWait() {
    co_await mv::seconds(3.0);
    world().loadScene(2);
}

mv::Routine cutmanager::pipelineWait() {
    co_await mv::seconds(3.0);
    world().loadScene(3);
}

void cutmanager::showMarker(mv::GameObject* marker) {
    if (!marker || shown(marker)) return; // already up: nothing changes
    for (mv::GameObject* m : {h1.get(), h2.get(), h3.get()})
        setShown(m, m == marker);
}

// The slice, splash and stain of a cut menu fruit, each gone 2.5 s later.
void cutmanager::cutEffects(mv::GameObject& fruit, const char* slice, float scale,
                            const char* splash, const char* shade) {
    mv::World& w = world();
    const glm::vec3 at = fruit.transform().position();
    if (mv::Ref<mv::GameObject> s = w.create(slice)) {
        s->transform().setLocalScale(glm::vec3(scale));
        s->transform().setRotation(fruit.transform().rotation());
        s->transform().setPosition(at);
        w.destroy(s, kEffectLife);
    }
    if (mv::Ref<mv::GameObject> s = w.create(splash, at)) w.destroy(s, kEffectLife);
    if (mv::Ref<mv::GameObject> s = w.create(shade, {at.x, at.y, kShadeDepth}))
        w.destroy(s, kEffectLife);
}

void cutmanager::chooseMode(mv::GameObject& fruit) {
    const MenuChoice* choice = nullptr;
    for (const MenuChoice& c : kChoices)
        if (fruit.tag == c.tag) choice = &c;
    if (!choice) return;
    mv::World& w = world();
    for (mv::GameObject* m : {h1.get(), h2.get(), h3.get()})
        setShown(m, false);
    globalValue::trailStopper = true;
    Score = timerScore = relaxScore = 0;
    globalValue::gameIsOver = false;
    w.create(paths::kFadeIn);
    if (fruit.tag == tags::kClassic)
        startRoutine(classicWait());
    else if (fruit.tag == tags::kTime)
        startRoutine(timeWait());
    else
        startRoutine(pipelineWait());
    // Destroyed at the end of the frame: its place still serves the effects below.
    w.destroy(&fruit);
    const std::array<mv::GameObject*, 3> fruits{classic.get(), time.get(), relax.get()};
    for (int i : choice->others) {
        mv::GameObject* other = fruits[static_cast<size_t>(i)];
        if (!other) continue;
        if (auto* rb = other->getComponent<mv::RigidBody>()) {
            rb->setKinematic(false);
            rb->addForce(glm::vec3(0.0f, 1.0f, 0.0f) * kThrowForce);
        }
    }
    cutEffects(fruit, choice->slice, choice->sliceScale, choice->splash, choice->shade);
}

void cutmanager::onMenuHit(mv::GameObject& hit) {
    if (hit.tag == tags::kZoneOne) showMarker(h1.get());
    if (hit.tag == tags::kZoneTwo) showMarker(h2.get());
    if (hit.tag == tags::kZoneThree) showMarker(h3.get());
    if (hit.name == "start") {
        setShown(Hand.get(), false);
        world().destroy(&hit);
        cutEffects(hit, "Slices/startMoving", 1.0f, "Splash/OrangeSplash", "Shades/OrangeShade");
        startRoutine(selectionWait());
        setShown(fadeinOut.get(), true);
    }
    if (hit.tag == tags::kClassic || hit.tag == tags::kTime || hit.tag == tags::kRelax)
        chooseMode(hit);
}

bool cutmanager::playScenePaused() {
    if (!ui_) ui_ = world().findObjectOfType<UIManager>();
    return ui_ && ui_->pauseCanvas && ui_->pauseCanvas->activeInHierarchy();
}

void cutmanager::onUpdate() {
    mv::World& w = world();
    if (w.services().keepAwake) w.services().keepAwake();
    const bool menu = w.activeScene() == 0;

    // The mode fruit live in the menu only; a play scene holds many objects to look through.
    classic = menu ? w.find("classicMoving") : nullptr;
    time = menu ? w.find("arcadeMoving") : nullptr;
    relax = menu ? w.find("relaxMoving") : nullptr;
    if (menu && w.input().backReleased) backBtn();
    if (menu && Hand && servicesScreenOpen(w)) {
        setShown(Hand.get(), false);
    } else if (menu && w.input().pressed && Hand && !Hand->activeSelf()) {
        Hand->setActive(true);
        startRoutine(handDestroy());
    }

    // Swish while the blade moves.
    if ((w.activeScene() == 0 || !playScenePaused()) && tr && bs) {
        if (tr->positionCount() < kSwishPoints) {
            bs->setClip(nullptr);
        } else if (!bs->isPlaying() && !swordClips.empty()) {
            int r = w.random().rangeInt(0, static_cast<int>(swordClips.size()));
            bs->setClip(swordClips[static_cast<size_t>(r)]);
            bs->play();
        }
    }

    if (globalValue::trailStopper) return;
    const mv::InputState& in = w.input();
    if (in.pressed && tr && !trailMaterials.empty()) {
        int r = w.random().rangeInt(0, static_cast<int>(trailMaterials.size()));
        tr->setMaterial(trailMaterials[static_cast<size_t>(r)]);
        // A new touch starts a new ribbon: no streak from where the last one ended.
        tr->clear();
    }
    if (!in.held) return;
    mv::Camera* cam = w.mainCamera();
    if (!cam) return;
    initialPos = transform().localPosition();
    glm::vec3 p = cam->screenToWorld({in.pointer.x, in.pointer.y, 0.0f});
    transform().setLocalPosition({p.x, p.y, kTrailZ});
    if (transform().localPosition() != initialPos) {
        glm::vec3 origin = cam->screenToWorld({in.pointer.x, in.pointer.y, 0.0f});
        ++raysCast_;
        auto hit = w.raycast(origin, {0.0f, 0.0f, 1.0f}, kUnlimited, kDefaultLayers);
        // The play scenes cut through their own rays; only the menu acts on this one.
        // Nothing is cut through a services screen.
        if (menu && hit && hit->collider && !servicesScreenOpen(w))
            onMenuHit(hit->collider->gameObject());
    }
}
