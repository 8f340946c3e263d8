#include "engine/world.h"

#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/check.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/settings_store.h"
#include "engine/ui.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace mv {

namespace {
World* gCurrent = nullptr;
uint32_t gWorldSerial = 0;
constexpr double kEps = 1e-9;

constexpr std::string_view kCloneSuffix = "(Clone)";

std::string_view lastSegment(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Adds the elapsed microseconds of a phase to its total when profiling.
class PhaseTimer {
  public:
    PhaseTimer(bool on, double& total) : on_(on), total_(total) {
        if (on_) start_ = std::chrono::steady_clock::now();
    }
    ~PhaseTimer() {
        if (on_)
            total_ +=
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start_)
                    .count();
    }
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

  private:
    bool on_;
    double& total_;
    std::chrono::steady_clock::time_point start_;
};
// A copy of an object's children, taken before a walk that may change the list: on the stack
// for the usual few, so that a walk allocates nothing.
class ChildrenCopy {
  public:
    explicit ChildrenCopy(const Transform::ChildList& children) : size_(children.size()) {
        if (size_ <= kInline)
            std::copy(children.begin(), children.end(), inline_.begin());
        else
            heap_.assign(children.begin(), children.end());
    }
    GameObject* const* begin() const { return size_ <= kInline ? inline_.data() : heap_.data(); }
    GameObject* const* end() const { return begin() + size_; }

  private:
    static constexpr size_t kInline = 16;
    std::array<GameObject*, kInline> inline_{};
    std::pmr::vector<GameObject*> heap_; // pooled: a big hierarchy switched on and off in play
    size_t size_;
};
} // namespace

Handle* resolveHandle(uint32_t world, uint32_t slot, uint32_t generation) {
    if (!gCurrent || gCurrent->serial() != world) return nullptr;
    return gCurrent->resolve(slot, generation);
}

// ---- Registry ---------------------------------------------------------------------------

void Registry::addTemplate(const std::string& path, Builder build) {
    templates_[path] = std::move(build);
}

const Builder* Registry::findTemplate(std::string_view path) const {
    auto it = templates_.find(path);
    return it == templates_.end() ? nullptr : &it->second;
}

void Registry::addScene(int index, SceneBuilder build) {
    scenes_[index] = std::move(build);
}

const SceneBuilder* Registry::findScene(int index) const {
    auto it = scenes_.find(index);
    return it == scenes_.end() ? nullptr : &it->second;
}

// A mistake in the game's own code or content (a template path or scene index that does not
// exist): a Debug build stops on it at once, a Release build logs it and carries on.
void World::programmingError(const std::string& line) {
    log(line);
#ifdef MERVOLA_DEBUG
    std::fprintf(stderr, "programming error: %s\n", line.c_str());
    std::abort();
#endif
}

// ---- World: construction ----------------------------------------------------------------

World::World(WorldDesc desc)
    : serial_(++gWorldSerial), registry_(desc.registry), physics_(std::move(desc.physics)),
      audio_(desc.audio), services_(std::move(desc.services)), random_(desc.seed),
      soundRandom_(desc.seed ^ 0x5eed50f7d5a1c0deULL), screenW_(desc.screenWidth),
      screenH_(desc.screenHeight) {
    // The engine knows no physics library of its own: the caller lends it one.
    if (!physics_) throw std::invalid_argument("World needs a physics backend");
    gCurrent = this;
    handles_.acquire(); // slot 0 is never handed out
    // Room for a busy scene from the start; the lists grow beyond it if need be.
    removals_.reserve(2048);
    moved_.reserve(1024);
}

World::~World() {
    for (auto& o : objects_)
        if (!o->removed_ && !o->transform().parent()) removeObject(o.get());
    scheduler_.clear();
    compact();
    if (gCurrent == this) gCurrent = nullptr;
}

World& World::current() {
    MV_ASSERT(gCurrent, "no live World");
    return *gCurrent;
}

World* World::currentOrNull() {
    return gCurrent;
}

void World::setScreenSize(int w, int h) {
    screenW_ = std::max(1, w);
    screenH_ = std::max(1, h);
}

// ---- Handles ----------------------------------------------------------------------------

void World::registerHandle(Handle* h) {
    MV_ASSERT(h->generation_ == 0, "a handle registered twice");
    uint32_t slot = handles_.acquire();
    handles_[slot] = h;
    h->slot_ = slot;
    h->generation_ = handles_.generation(slot);
    h->world_ = serial_;
}

void World::releaseHandle(Handle* h) {
    if (h->generation_ == 0 || h->slot_ >= handles_.size()) return;
    Handle** target = handles_.find(h->slot_, h->generation_);
    if (!target || *target != h) return;
    *target = nullptr;
    handles_.release(h->slot_);
}

Handle* World::resolve(uint32_t slot, uint32_t generation) const {
    Handle* const* target = handles_.find(slot, generation);
    return target ? *target : nullptr;
}

// ---- Objects ----------------------------------------------------------------------------

GameObject* World::newObject(std::pmr::string name) {
    auto obj = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = obj.get();
    raw->serial_ = ++objectSerial_;
    registerHandle(raw);
    objects_.push_back(std::move(obj));
    return raw;
}

GameObject* World::createObject(std::string_view name) {
    return newObject(std::pmr::string(name));
}

void World::componentAdded(Component* c) {
    MV_ASSERT(!c->created_ && !c->started_, "a component added twice");
    ++componentsAdded_;
    registerHandle(c);
    components_.push_back(c);
    unstarted_.push_back(c);
    if (!building()) wakeComponent(c);
}

void World::runBuild(const std::function<void()>& build) {
    size_t first = objects_.size();
    ++buildDepth_;
    build();
    --buildDepth_;
    if (buildDepth_ > 0) return; // the outer build wakes everything at its end
    size_t last = objects_.size();
    for (size_t i = first; i < last; ++i) {
        GameObject* o = objects_[i].get();
        if (o->removed_) continue;
        for (size_t k = 0; k < o->components_.size(); ++k)
            wakeComponent(o->components_[k].get());
    }
}

Ref<GameObject> World::create(std::string_view path) {
    return create(path, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

Ref<GameObject> World::create(std::string_view path, const glm::vec3& position) {
    return create(path, position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

Ref<GameObject> World::create(std::string_view path, const glm::vec3& position,
                              const glm::quat& rotation) {
    const Builder* builder = registry_ ? registry_->findTemplate(path) : nullptr;
    if (!builder) {
        programmingError("unknown template: \"" + std::string(path) + "\"; nothing created");
        return {};
    }
    // The build's inputs behind one reference: a lambda that small is kept inside the
    // std::function that runBuild takes, not on the heap.
    struct Copy {
        World& world;
        std::string_view path;
        const Builder& builder;
        const glm::vec3& position;
        const glm::quat& rotation;
        GameObject* root = nullptr;
    } copy{*this, path, *builder, position, rotation};
    runBuild([&copy] {
        const std::string_view base = lastSegment(copy.path);
        std::pmr::string name;
        name.reserve(base.size() + kCloneSuffix.size());
        name.append(base).append(kCloneSuffix);
        GameObject* root = copy.root = copy.world.newObject(std::move(name));
        copy.builder(*root);
        // The template's own placement is relative to where the copy is put.
        root->transform().setLocalPosition(copy.position + root->transform().localPosition());
        root->transform().setLocalRotation(copy.rotation * root->transform().localRotation());
    });
    return Ref<GameObject>(copy.root);
}

void World::destroy(GameObject* obj, double delay) {
    if (!obj || obj->removed_) return;
    double due = time_ + std::max(0.0, delay);
    if (!obj->pendingDestroy_ || due < obj->destroyAt_) {
        obj->pendingDestroy_ = true;
        obj->destroyAt_ = due;
        removals_.push_back({due, Ref<GameObject>(obj)});
        std::push_heap(removals_.begin(), removals_.end(), laterRemoval);
    }
}

void World::dontDestroyOnLoad(GameObject* obj) {
    if (obj) obj->persistent_ = true;
}

GameObject* World::find(std::string_view name) const {
    for (const auto& o : objects_)
        if (!o->removed_ && o->name == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* World::findWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (!o->removed_ && o->tag == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

size_t World::objectCount() const {
    size_t n = 0;
    for (const auto& o : objects_)
        n += o->removed_ ? 0 : 1;
    return n;
}

// ---- Lifecycle --------------------------------------------------------------------------

void World::wakeComponent(Component* c) {
    if (c->created_ || !c->object_->activeInHierarchy()) return;
    MV_ASSERT(!c->started_ && !c->object_->removed_, "waking a started or removed component");
    c->created_ = true;
    c->wokenFrame_ = frame_;
    c->onCreate();
    if (c->enabled_ && c->object_->activeInHierarchy()) c->onEnable();
}

void World::enableHierarchy(GameObject* obj) {
    MV_ASSERT(!obj->removed_ && obj->activeInHierarchy(), "enabling what is not active");
    for (size_t k = 0; k < obj->components_.size(); ++k) {
        Component* c = obj->components_[k].get();
        if (!c->created_) {
            wakeComponent(c);
        } else if (c->enabled_) {
            if (!c->started_) c->wokenFrame_ = frame_; // starts in the next frame
            c->onEnable();
        }
    }
    ChildrenCopy children(obj->transform().children());
    for (GameObject* child : children)
        if (child->active_ && !child->removed_) enableHierarchy(child);
}

void World::disableHierarchy(GameObject* obj) {
    for (size_t k = 0; k < obj->components_.size(); ++k) {
        Component* c = obj->components_[k].get();
        if (!c->created_) continue;
        scheduler_.stopAllOf(c);
        if (c->enabled_) c->onDisable();
    }
    ChildrenCopy children(obj->transform().children());
    for (GameObject* child : children)
        if (child->active_ && !child->removed_) disableHierarchy(child);
}

void World::setObjectActive(GameObject* obj, bool active) {
    if (!obj || obj->removed_ || obj->active_ == active) return;
    if (!active) {
        bool wasActive = obj->activeInHierarchy();
        if (wasActive) disableHierarchy(obj);
        obj->active_ = false;
        return;
    }
    obj->active_ = true;
    if (obj->activeInHierarchy()) {
        if (building()) return; // woken when the build completes
        enableHierarchy(obj);
    }
}

void World::setComponentEnabled(Component* c, bool enabled) {
    if (c->enabled_ == enabled) return;
    c->enabled_ = enabled;
    if (!c->object_->activeInHierarchy() || building()) return;
    if (!c->created_) {
        if (enabled) wakeComponent(c);
        return;
    }
    if (enabled)
        c->onEnable();
    else
        c->onDisable();
}

void World::removeObject(GameObject* obj) {
    MV_ASSERT(!walking_, "objects are removed only between the walks of the frame");
    if (obj->removed_) return;
    if (obj->activeInHierarchy() && obj->active_) disableHierarchy(obj);
    ChildrenCopy children(obj->transform().children());
    for (GameObject* child : children) {
        child->active_ = false; // already disabled with the parent
        removeObject(child);
    }
    for (auto& cp : obj->components_) {
        Component* c = cp.get();
        if (c->created_) c->onDestroy();
        scheduler_.stopAllOf(c);
        scheduler_.cancel(c, std::nullopt);
        releaseHandle(c);
    }
    obj->removed_ = true;
    anyRemoved_ = true;
    obj->transform().setParent(nullptr);
    releaseHandle(obj);
}

void World::compact() {
    if (!anyRemoved_) return;
    anyRemoved_ = false;
    std::erase_if(moved_, [](const GameObject* o) { return o->removed_; });
    std::erase_if(unstarted_, [](Component* c) { return c->object_->removed_; });
    components_.erase(std::remove_if(components_.begin(), components_.end(),
                                     [](Component* c) { return c->object_->removed_; }),
                      components_.end());
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->removed_; });
}

// ---- Scenes -----------------------------------------------------------------------------

void World::loadScene(int index) {
    if (!registry_ || !registry_->findScene(index)) {
        programmingError("unknown scene index " + std::to_string(index) + "; not loaded");
        return;
    }
    pendingScene_ = index;
}

bool World::loadSceneNow(int index) {
    const SceneBuilder* scene = registry_ ? registry_->findScene(index) : nullptr;
    if (!scene) return false;
    MV_ASSERT(!walking_ && buildDepth_ == 0, "a scene loaded inside a walk or a build");
    for (auto& o : objects_)
        if (!o->removed_ && !o->persistent_ && !o->transform().parent()) removeObject(o.get());
    compact();
    releaseTime();
    // Each scene counts its fixed physics steps from its own start, so that what happens in it
    // does not depend on how long the scenes before it ran.
    physicsTime_ = time_;
    activeScene_ = index;
    runBuild([&] { (*scene)(*this); });
    startQueuedSounds();
    return true;
}

// ---- Time scale -------------------------------------------------------------------------

void World::setTimeScale(float s) {
    s = s < 0.0f ? 0.0f : s;
    if (timeHeld_)
        heldScale_ = s;
    else
        timeScale_ = s;
}

void World::holdTime() {
    if (timeHeld_) return;
    heldScale_ = timeScale_;
    timeScale_ = 0.0f;
    timeHeld_ = true;
}

void World::releaseTime() {
    if (!timeHeld_) return;
    timeHeld_ = false;
    timeScale_ = heldScale_;
}

// ---- The frame --------------------------------------------------------------------------

void World::step(double dtReal, const InputState& input) {
    MV_ASSERT(!inStep_, "a frame stepped inside a frame");
    gCurrent = this;
    ++frame_;
    const PhaseTimes before = phaseTimes_;
    inStep_ = true;
    {
        PhaseTimer t(profiling, phaseTimes_.clock);
        phaseClock(dtReal);
        scheduler_.setClock(frame_, time_, realtime_);
    }
    {
        PhaseTimer t(profiling, phaseTimes_.input);
        input_ = input;
        if (input_.pressed) pressPos_ = input_.pointer;
        if (input_.released) dispatchUiClicks(*this, pressPos_, input_.pointer);
        dispatchUiKeys(*this, input_);
        if (audio_) audio_->update(realtime_);
    }
    {
        PhaseTimer t(profiling, phaseTimes_.physics);
        phasePhysics();
    }
    {
        PhaseTimer t(profiling, phaseTimes_.start);
        phaseStart();
    }
    {
        PhaseTimer t(profiling, phaseTimes_.update);
        phaseUpdate();
    }
    {
        PhaseTimer t(profiling, phaseTimes_.timers);
        phaseTimers();
    }
    {
        PhaseTimer t(profiling, phaseTimes_.endOfFrame);
        phaseEndOfFrame();
    }
    if (profiling) {
        const PhaseTimes& a = phaseTimes_;
        framePhaseTimes_.push_back({a.clock - before.clock, a.input - before.input,
                                    a.physics - before.physics, a.start - before.start,
                                    a.update - before.update, a.timers - before.timers,
                                    a.endOfFrame - before.endOfFrame});
    }
    inStep_ = false;
}

void World::phaseClock(double dtReal) {
    dtReal = std::clamp(dtReal, 0.0, kMaxFrameTime);
    dtReal_ = static_cast<float>(dtReal);
    deltaTime_ = dtReal_ * timeScale_;
    time_ += static_cast<double>(deltaTime_);
    realtime_ += dtReal;
    recentDeltas_[recentNext_] = deltaTime_;
    recentNext_ = (recentNext_ + 1) % 10;
    recentCount_ = std::min(recentCount_ + 1, 10);
    float sum = 0.0f;
    for (int i = 0; i < recentCount_; ++i)
        sum += recentDeltas_[i];
    smoothDeltaTime_ = sum / static_cast<float>(recentCount_);
}

void World::phasePhysics() {
    while (physicsTime_ + kFixedStep <= time_ + kEps) {
        syncBodiesToPhysics();
        const std::pmr::vector<TriggerEnter>& enters =
            physics_->step(static_cast<float>(kFixedStep));
        physicsTime_ += kFixedStep;
        syncBodiesFromPhysics();
        // Copy: a callback may create or switch off colliders.
        triggerEvents_.assign(enters.begin(), enters.end());
        for (const TriggerEnter& e : triggerEvents_) {
            auto* trigger = static_cast<Collider*>(e.triggerUser);
            auto* other = static_cast<Collider*>(e.otherUser);
            if (!trigger || !other) continue;
            if (!trigger->colliderEnabled() || !other->colliderEnabled()) continue;
            if (trigger->gameObject().removed_ || other->gameObject().removed_) continue;
            GameObject& obj = trigger->gameObject();
            for (size_t k = 0; k < obj.components_.size(); ++k) {
                Component* c = obj.components_[k].get();
                if (c->created_ && c->isActiveAndEnabled()) c->onTriggerEnter(*other);
            }
        }
    }
}

void World::phaseStart() {
    // Only the components not started yet are walked, in creation order; those added while
    // it runs wait for the next frame.
    walking_ = true;
    size_t n = unstarted_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = unstarted_[i];
        if (c->started_ || !c->created_ || c->object_->removed_) continue;
        if (c->wokenFrame_ >= frame_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        c->onStart();
    }
    walking_ = false;
    std::erase_if(unstarted_, [](Component* c) { return c->started_ || c->object_->removed_; });
}

void World::phaseUpdate() {
    // The list is thinned as it is walked: a component of a removed object, or one whose class
    // has no per-frame work (it ran the empty hook once), leaves it. Those added by an update
    // are behind the walked part and keep their order.
    walking_ = true;
    const size_t n = components_.size();
    size_t keep = 0;
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c->object_->removed_ || c->skipsUpdate_) continue;
        components_[keep++] = c;
        if (c->idle_ || !c->started_ || !c->isActiveAndEnabled()) continue;
        MV_ASSERT(c->created_, "updating a component that was never created");
        c->onUpdate();
        if (c->skipsUpdate_) --keep;
    }
    components_.erase(components_.begin() + static_cast<std::ptrdiff_t>(keep),
                      components_.begin() + static_cast<std::ptrdiff_t>(n));
    walking_ = false;
}

// Removal requests in a min-heap by due time; an entry whose object went another way, or was
// asked again for an earlier time, is dropped when it comes up.
bool World::laterRemoval(const RemovalKey& a, const RemovalKey& b) {
    return a.due > b.due;
}

void World::phaseEndOfFrame() {
    // Removal can request more removals (onDestroy); repeat until nothing more is due. Each pass
    // removes its objects in creation order.
    for (int pass = 0; pass < 8; ++pass) {
        dueRemovals_.clear();
        while (!removals_.empty() && removals_.front().due <= time_ + kEps) {
            std::pop_heap(removals_.begin(), removals_.end(), laterRemoval);
            RemovalKey key = removals_.back();
            removals_.pop_back();
            GameObject* o = key.object.get();
            if (!o || o->removed_ || !o->pendingDestroy_ || o->destroyAt_ != key.due) continue;
            o->destroyAt_ = -1.0; // taken: a second entry for the same time is dropped
            dueRemovals_.push_back(o);
        }
        if (dueRemovals_.empty()) break;
        std::sort(dueRemovals_.begin(), dueRemovals_.end(),
                  [](const GameObject* x, const GameObject* y) { return x->serial_ < y->serial_; });
        for (GameObject* o : dueRemovals_)
            removeObject(o);
    }
    for (TrailRenderer* t : trails_)
        t->record();
    if (pendingScene_) {
        int index = *pendingScene_;
        pendingScene_.reset();
        loadSceneNow(index);
    }
    startQueuedSounds();
    compact();
}

// ---- Physics and camera -----------------------------------------------------------------

// Colliders keep their order (it is the order their poses reach the physics); a removed one
// leaves a gap that the next sweep closes.
void World::registerCollider(Collider* c) {
    c->registryIndex_ = colliders_.size();
    colliders_.push_back(c);
}

void World::unregisterCollider(Collider* c) {
    if (c->registryIndex_ >= colliders_.size() || colliders_[c->registryIndex_] != c) return;
    colliders_[c->registryIndex_] = nullptr;
    c->registryIndex_ = SIZE_MAX;
    if (++colliderGaps_ * 4 <= colliders_.size()) return;
    std::erase(colliders_, nullptr);
    for (size_t i = 0; i < colliders_.size(); ++i)
        colliders_[i]->registryIndex_ = i;
    colliderGaps_ = 0;
}

void World::registerTrail(TrailRenderer* t) {
    trails_.push_back(t);
}

void World::unregisterTrail(TrailRenderer* t) {
    std::erase(trails_, t);
}

// A collider's layer and pose as the game last set them, handed to the physics if changed.
void World::pushBody(Collider* c) {
    if (!c->body_) return;
    if (c->gameObject().layer != c->pushedLayer_) {
        physics_->setLayer(c->body_, c->gameObject().layer);
        c->pushedLayer_ = c->gameObject().layer;
    }
    const Transform& tf = c->transform();
    glm::vec3 p = tf.position();
    glm::quat q = tf.rotation();
    if (p != c->pushedPosition_ || q != c->pushedRotation_) {
        physics_->setPose(c->body_, p, q);
        c->pushedPosition_ = p;
        c->pushedRotation_ = q;
    }
}

void World::clearMoved() {
    for (GameObject* o : moved_)
        o->moved_ = false;
    moved_.clear();
}

// Before each physics step: every collider.
void World::syncBodiesToPhysics() {
    for (Collider* c : colliders_)
        if (c) pushBody(c);
    clearMoved();
}

void World::pushBodiesBelow(GameObject* obj) {
    for (const auto& comp : obj->components_)
        if (Collider* c = comp->asCollider()) pushBody(c);
    for (GameObject* child : obj->transform_.children_)
        pushBodiesBelow(child);
}

// Before a ray between steps: only the colliders at or below an object that moved since the
// last sync, so that a frame with many rays and hits does not walk every body for each.
void World::syncMovedBodies() {
    for (GameObject* o : moved_)
        if (!o->removed_) pushBodiesBelow(o); // reads poses, moves nothing
    clearMoved();
}

void World::syncBodiesFromPhysics() {
    const size_t movedBefore = moved_.size();
    for (Collider* c : colliders_) {
        if (!c || !c->body_ || !c->on_) continue;
        RigidBody* rb = c->rigidBody();
        if (!rb || rb->isKinematic() || !c->gameObject().activeInHierarchy()) continue;
        glm::vec3 p;
        glm::quat q;
        physics_->getPose(c->body_, p, q);
        Transform& tf = c->transform();
        tf.setPosition(p);
        tf.setRotation(q);
        c->pushedPosition_ = tf.position();
        c->pushedRotation_ = tf.rotation();
    }
    // A body put where the physics has it is in sync already; only what hangs below it moved.
    size_t keep = movedBefore;
    for (size_t i = movedBefore; i < moved_.size(); ++i) {
        GameObject* o = moved_[i];
        if (o->transform_.children_.empty())
            o->moved_ = false;
        else
            moved_[keep++] = o;
    }
    moved_.resize(keep);
}

bool World::anyColliderInBox(const glm::vec3& lo, const glm::vec3& hi, uint32_t layerMask) {
    syncMovedBodies(); // where the game last put them
    return physics_->anyInBox(lo, hi, layerMask);
}

std::optional<RaycastHit> World::raycast(const glm::vec3& origin, const glm::vec3& direction,
                                         float maxDistance, uint32_t layerMask) {
    syncMovedBodies(); // where the game last put them
    std::optional<RayHit> hit = physics_->rayCast(origin, direction, maxDistance, layerMask);
    if (!hit) return std::nullopt;
    return RaycastHit{hit->point, hit->normal, hit->distance, static_cast<Collider*>(hit->user)};
}

void World::startSoundAtFrameEnd(AudioSource* source) {
    soundStarts_.emplace_back(source);
}

void World::startQueuedSounds() {
    // Swapped out first: a start never queues another, but the list must not change under it.
    std::pmr::vector<Ref<AudioSource>> due;
    due.swap(soundStarts_);
    for (Ref<AudioSource>& s : due)
        if (s) s->startQueued();
    due.clear();
    if (soundStarts_.empty()) soundStarts_.swap(due); // keeps the capacity for the next frame
}

Camera* World::mainCamera() {
    Camera* cam = mainCamera_.get();
    if (cam && cam->isActiveAndEnabled()) return cam;
    cam = findObjectOfType<Camera>();
    mainCamera_ = Ref<Camera>(cam);
    return cam;
}

// ---- Audio, settings, counters ----------------------------------------------------------

const AudioClip* World::addClip(const ClipData& data) {
    for (auto& c : clips_)
        if (c->name == data.name && !c->loaded) {
            c->length = data.length();
            c->handle = audio_ ? audio_->addClip(data) : -1;
            c->loaded = true;
            return c.get();
        }
    auto clip = std::make_unique<AudioClip>();
    clip->name = data.name;
    clip->length = data.length();
    clip->handle = audio_ ? audio_->addClip(data) : -1;
    clips_.push_back(std::move(clip));
    return clips_.back().get();
}

const AudioClip* World::declareClip(std::string_view name) {
    if (const AudioClip* known = clip(name)) return known;
    auto clip = std::make_unique<AudioClip>();
    clip->name = std::string(name);
    clip->loaded = false;
    clips_.push_back(std::move(clip));
    return clips_.back().get();
}

const AudioClip* World::clip(std::string_view name) const {
    for (const auto& c : clips_)
        if (c->name == name) return c.get();
    return nullptr;
}

int World::getInt(std::string_view key) const {
    return services_.settings ? services_.settings->getInt(key) : 0;
}

void World::setInt(std::string_view key, int value) {
    if (services_.settings) services_.settings->setInt(key, value);
}

int World::raiseInt(std::string_view key, int value) {
    return services_.settings ? services_.settings->raiseInt(key, value) : 0;
}

int World::addInt(std::string_view key, int by) {
    return services_.settings ? services_.settings->addInt(key, by) : 0;
}

void World::log(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    if (logLines_.size() < 1000) logLines_.push_back(line);
}

void World::count(std::string_view name, int64_t by) {
    counterSlot(name) += by;
}

int64_t& World::counterSlot(std::string_view name) {
    auto it = counters_.find(name);
    if (it == counters_.end()) it = counters_.emplace(std::pmr::string(name), 0).first;
    return it->second;
}

int64_t World::counter(std::string_view name) const {
    auto it = counters_.find(name);
    return it == counters_.end() ? 0 : it->second;
}

} // namespace mv
