#pragma once
// The World: one running game. It owns the objects of the loaded scene (and those that survive
// loads), runs the frame in the fixed order of the engine contract, and gives components the
// clock, input, physics, camera, audio, stored settings and the other platform services. The
// components' routines and scheduled calls are its Scheduler's (engine/scheduler.h), run in the
// frame's timer phase.

#include "engine/audio_backend.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/physics_backend.h"
#include "engine/random.h"
#include "engine/scheduler.h"
#include "engine/slot_map.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mv {

class AdSdk;
class AudioSource;
class Camera;
class Collider;
class GameServices;
class SettingsStore;
class TrailRenderer;
struct AudioClip;

using Builder = std::function<void(GameObject&)>;
using SceneBuilder = std::function<void(World&)>;

// Object templates by resource path and scenes by build index. Filled once by the content.
class Registry {
  public:
    void addTemplate(const std::string& path, Builder build);
    const Builder* findTemplate(std::string_view path) const;
    void addScene(int index, SceneBuilder build);
    const SceneBuilder* findScene(int index) const;
    int sceneCount() const { return static_cast<int>(scenes_.size()); }

  private:
    // Looked up by any string_view, with no key built for the lookup.
    struct PathHash {
        using is_transparent = void;
        size_t operator()(std::string_view path) const {
            return std::hash<std::string_view>{}(path);
        }
    };
    std::unordered_map<std::string, Builder, PathHash, std::equal_to<>> templates_;
    std::map<int, SceneBuilder> scenes_;
};

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
};

// What the platform lends the game. Null members are services this run does without.
struct Services {
    SettingsStore* settings = nullptr;
    GameServices* gameServices = nullptr;
    AdSdk* ads = nullptr;
    std::function<void()> vibrate;   // one standard pulse
    std::function<void()> keepAwake; // screen never sleeps
    std::function<void()> quit;      // leave the program
    std::string bannerUnitId;        // configured ad units
    std::string interstitialUnitId;
};

struct WorldDesc {
    uint64_t seed = 1;
    int screenWidth = 1280, screenHeight = 720;
    const Registry* registry = nullptr;
    std::unique_ptr<PhysicsBackend> physics; // required
    AudioBackend* audio = nullptr;           // silent when null
    Services services;
};

class World {
  public:
    explicit World(WorldDesc desc);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The live world (one at a time), for code that has no component at hand.
    static World& current();
    static World* currentOrNull();

    // --- the frame -----------------------------------------------------------------------
    // One frame of `dtReal` unscaled seconds with this frame's input.
    void step(double dtReal, const InputState& input);
    uint64_t frameCount() const { return frame_; }

    // --- clock -----------------------------------------------------------------------------
    double time() const { return time_; }          // scaled game time
    double realtime() const { return realtime_; }  // unscaled
    float deltaTime() const { return deltaTime_; } // scaled frame time
    float unscaledDeltaTime() const { return dtReal_; }
    float smoothDeltaTime() const { return smoothDeltaTime_; }
    float timeScale() const { return timeScale_; }
    // While the clock is held (the pause screen), the scale stays 0 and a write is kept as the
    // scale the game would have, to be applied when the hold ends.
    void setTimeScale(float s);
    // The pause screen: stops the clock and keeps the current scale. A second hold changes
    // nothing. Ended by releaseTime() or by the next scene load (the screen goes with its scene).
    void holdTime();
    // Resume: the scale the game would have now, the last one written during the hold.
    void releaseTime();
    bool timeHeld() const { return timeHeld_; }
    static constexpr double kMaxFrameTime = 1.0 / 3.0;
    static constexpr double kFixedStep = 0.02;

    // --- input and screen --------------------------------------------------------------------
    const InputState& input() const { return input_; }
    // The button the keyboard focus is on (Tab moves it, Enter presses it); see engine/ui.h.
    Ref<GameObject>& uiFocus() { return uiFocus_; }
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }
    void setScreenSize(int w, int h);

    Random& random() { return random_; }
    // A second stream, for how things sound only (which take of a clip, how loud): drawing
    // from it never moves random(), so a game plays out the same whatever its sounds drew.
    Random& soundRandom() { return soundRandom_; }

    // --- objects ---------------------------------------------------------------------------
    // A new empty object, active. Hooks of components added later run as they are added
    // (or, while a scene or template is being built, once the build is complete).
    GameObject* createObject(std::string name);
    // Runs `build` with the hooks held back until it returns, so that fields set after
    // addComponent are in place when onCreate runs (as for scenes and templates).
    // Between frames, the sounds it starts are heard as it returns.
    void build(const std::function<void()>& build) {
        runBuild(build);
        if (!inStep_) startQueuedSounds();
    }
    // A copy of the template at `path`, named "<last path segment>(Clone)". Unknown path: one
    // log line naming it and an empty handle (a Debug build stops there).
    Ref<GameObject> create(std::string_view path);
    Ref<GameObject> create(std::string_view path, const glm::vec3& position);
    Ref<GameObject> create(std::string_view path, const glm::vec3& position,
                           const glm::quat& rotation);
    // Removed at the end of this frame, or `delay` seconds of scaled game time later. With
    // several requests the earliest wins.
    void destroy(GameObject* obj, double delay = 0.0);
    void destroy(const Ref<GameObject>& obj, double delay = 0.0) { destroy(obj.get(), delay); }
    void dontDestroyOnLoad(GameObject* obj);

    // Lookups see only objects active in the hierarchy; the earliest created wins.
    GameObject* find(std::string_view name) const;
    GameObject* findWithTag(std::string_view tag) const;
    template <class T> T* findObjectOfType() const {
        for (const auto& o : objects_) {
            if (o->removed_ || !o->activeInHierarchy()) continue;
            if (T* t = o->getComponent<T>()) return t;
        }
        return nullptr;
    }
    size_t objectCount() const; // objects present, active or not
    // Objects and components created over the world's life.
    uint64_t createdCount() const { return objectSerial_ + componentsAdded_; }
    template <class F> void forEachObject(F&& f) const {
        for (const auto& o : objects_)
            if (!o->removed_) f(*o);
    }

    // --- scenes ----------------------------------------------------------------------------
    // Takes effect at the end of the current frame. Unknown index: logged, ignored (a Debug
    // build stops there).
    void loadScene(int index);
    // Builds scene `index` now (start of a run). Returns false for an unknown index.
    bool loadSceneNow(int index);
    int activeScene() const { return activeScene_; }

    // --- physics and camera -------------------------------------------------------------------
    std::optional<RaycastHit> raycast(const glm::vec3& origin, const glm::vec3& direction,
                                      float maxDistance, uint32_t layerMask = 0xffffffffu);
    // False when no collider on a layer of the mask reaches into the box [lo, hi]: a ray that
    // stays inside it would hit nothing.
    bool anyColliderInBox(const glm::vec3& lo, const glm::vec3& hi, uint32_t layerMask);
    PhysicsBackend& physics() { return *physics_; }
    Camera* mainCamera();
    // A source that starts sounding as its object appears is heard from the end of the frame,
    // once whoever created the object has put it in place, so it is panned where it is seen.
    void startSoundAtFrameEnd(AudioSource* source);

    // --- audio -----------------------------------------------------------------------------
    AudioBackend* audio() const { return audio_; }
    // Registers a clip with the backend; the returned clip lives as long as the world. A clip
    // declared by that name before takes the data in place: it stays at the same address.
    const AudioClip* addClip(const ClipData& data);
    // A clip known by name whose sound comes later (addClip): until then it plays as silence,
    // and a loop started on it begins once it has come.
    const AudioClip* declareClip(std::string_view name);
    const AudioClip* clip(std::string_view name) const; // null when unknown

    // --- services ----------------------------------------------------------------------------
    Services& services() { return services_; }
    int getInt(std::string_view key) const; // stored settings; 0 when absent or no store
    void setInt(std::string_view key, int value);
    // A best score (kept only where higher) and a counter (added to what is stored); both
    // return the stored value read back, which another copy of the game may have raised.
    int raiseInt(std::string_view key, int value);
    int addInt(std::string_view key, int by);
    void log(const std::string& line); // one diagnostic line (stderr, and kept)
    const std::vector<std::string>& logLines() const { return logLines_; }

    // Counters for the run summary (thrown objects, rays, hits, ...).
    void count(std::string_view name, int64_t by = 1);
    int64_t counter(std::string_view name) const;
    // The counter itself, for code that adds to it every frame: looked up once, it stays valid
    // as long as the world. Made (at 0) by the call, as count() makes it.
    int64_t& counterSlot(std::string_view name);
    const std::map<std::string, int64_t, std::less<>>& counters() const { return counters_; }

    // Timings of the frame phases in microseconds: summed over the run, and (while profiling)
    // each frame's own, for medians and tails.
    struct PhaseTimes {
        double clock = 0, input = 0, physics = 0, start = 0, update = 0, timers = 0, endOfFrame = 0;
        double total() const {
            return clock + input + physics + start + update + timers + endOfFrame;
        }
    };
    const PhaseTimes& phaseTimes() const { return phaseTimes_; }
    const std::vector<PhaseTimes>& framePhaseTimes() const { return framePhaseTimes_; }
    bool profiling = false;

  private:
    void programmingError(const std::string& line);

    // The engine's own bookkeeping, called by the objects, components and handles it runs;
    // game code goes through GameObject and Component instead.
    friend class GameObject;
    friend class Component;
    friend class Collider;
    friend class TrailRenderer;
    friend Handle* resolveHandle(uint32_t world, uint32_t slot, uint32_t generation);

    void registerTrail(TrailRenderer* t);
    void unregisterTrail(TrailRenderer* t);
    void registerCollider(Collider* c);
    void unregisterCollider(Collider* c);
    void transformMoved(GameObject* obj) {
        if (obj->moved_) return;
        obj->moved_ = true;
        moved_.push_back(obj);
    }
    // Hands out and frees Ref slots.
    void registerHandle(Handle* h);
    void releaseHandle(Handle* h);
    Handle* resolve(uint32_t slot, uint32_t generation) const;
    uint32_t serial() const { return serial_; }
    // Called by GameObject / Component / Transform (through its object).
    void wakeComponent(Component* c);
    void setObjectActive(GameObject* obj, bool active);
    void setComponentEnabled(Component* c, bool enabled);
    bool building() const { return buildDepth_ > 0; }
    void componentAdded(Component* c);

    Scheduler& scheduler() { return scheduler_; }
    const Scheduler& scheduler() const { return scheduler_; }

    uint32_t serial_;
    const Registry* registry_;
    std::unique_ptr<PhysicsBackend> physics_;
    AudioBackend* audio_;
    Services services_;
    Random random_;
    Random soundRandom_;

    // Clock.
    uint64_t frame_ = 0;
    double time_ = 0.0, realtime_ = 0.0, physicsTime_ = 0.0;
    float deltaTime_ = 0.0f, dtReal_ = 0.0f, smoothDeltaTime_ = 0.0f, timeScale_ = 1.0f;
    bool timeHeld_ = false;
    float heldScale_ = 1.0f; // the scale to resume with while the clock is held
    float recentDeltas_[10] = {};
    int recentCount_ = 0, recentNext_ = 0;

    InputState input_;
    glm::vec2 pressPos_{0.0f};
    int screenW_, screenH_;

    // Objects in creation order; removed entries are compacted at the end of each frame.
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_; // creation order, null once removed
    std::vector<Component*> unstarted_;  // creation order, those not started yet
    bool anyRemoved_ = false;            // since the last compaction
    uint64_t objectSerial_ = 0, componentsAdded_ = 0;
    int buildDepth_ = 0;
    bool walking_ = false; // guards the lists while they are walked
    bool inStep_ = false;  // inside step()

    SlotMap<Handle*> handles_; // slot 0 is never handed out

    Scheduler scheduler_; // routines and scheduled calls, run in the timer phase
    std::vector<TriggerEnter> triggerEvents_; // scratch of the physics phase
    std::vector<GameObject*> dueRemovals_;    // scratch of the end of the frame
    struct RemovalKey {
        double due;
        Ref<GameObject> object;
    };
    static bool laterRemoval(const RemovalKey& a, const RemovalKey& b);
    std::vector<RemovalKey> removals_; // min-heap by due time

    // Scenes.
    int activeScene_ = -1;
    std::optional<int> pendingScene_;

    // Physics.
    std::vector<Collider*> colliders_; // creation order; null where one was removed
    size_t colliderGaps_ = 0;
    std::vector<TrailRenderer*> trails_;
    std::vector<GameObject*> moved_; // since the last sync
    Ref<Camera> mainCamera_;
    Ref<GameObject> uiFocus_;
    std::vector<Ref<AudioSource>> soundStarts_;
    void startQueuedSounds();

    // Audio clips by name.
    std::vector<std::unique_ptr<AudioClip>> clips_;

    std::map<std::string, int64_t, std::less<>> counters_;
    std::vector<std::string> logLines_;
    PhaseTimes phaseTimes_;
    std::vector<PhaseTimes> framePhaseTimes_;

    void phaseClock(double dtReal);
    void phasePhysics();
    void phaseStart();
    void phaseUpdate();
    void phaseTimers() { scheduler_.runDue(); }
    void phaseEndOfFrame();
    void syncBodiesToPhysics();
    void syncMovedBodies();
    void pushBody(Collider* c);
    void pushBodiesBelow(GameObject* obj);
    void clearMoved();
    void syncBodiesFromPhysics();
    void wakeHierarchy(GameObject* obj);
    void enableHierarchy(GameObject* obj);  // after activation
    void disableHierarchy(GameObject* obj); // before deactivation
    void removeObject(GameObject* obj);
    void runBuild(const std::function<void()>& build);
    void compact();
    GameObject* newObject(std::string name);
};

// Shorthand for World::current().
inline World& world() {
    return World::current();
}

} // namespace mv
