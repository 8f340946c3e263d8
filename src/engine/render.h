#pragma once
// What the renderer draws, as components: meshes, sprites, trails, and the animation
// controllers that play small tweens on them. All of it runs headless too.

#include "engine/inline_function.h"
#include "engine/object.h"
#include "engine/pool.h"
#include "engine/render_frame.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mv {

struct Material {
    std::string name;
    glm::vec4 color{1.0f};
};

class MeshRenderer final : public Component {
  public:
    MeshKey mesh;
    glm::vec4 tint{1.0f};
    glm::vec4 glow{0.0f};
    // Where the mesh is drawn in its object's own space: the picture can stand apart from the
    // body it belongs to (a cut half laid open beside the point where the fruit was split).
    glm::mat4 placement{1.0f};
};

class SpriteRenderer final : public Component {
  public:
    SpriteShape shape = SpriteShape::Disc;
    glm::vec4 color{1.0f};
    std::string text;
    FontFace font = FontFace::Title;
    uint32_t seed = 0;
};

// Leaves a fading ribbon behind its object. Points are taken at the end of each frame, after
// every component has moved its object, so that the frame draws the trail to where the pointer
// was sampled in that same frame.
class TrailRenderer final : public Component {
  public:
    float time = 0.25f;              // seconds a point lives (scaled game time)
    float width = 0.35f;             // world units at the head
    float minVertexDistance = 0.05f; // world units between points

    // The renderer's own copy of `m`, named m.name + " (Instance)".
    void setMaterial(const Material& m);
    const Material& material() const { return material_; }
    int positionCount() const { return static_cast<int>(points_.size()); }
    void clear() {
        points_.clear();
        born_.clear();
    }
    const PoolVector<glm::vec3>& points() const { return points_; }
    std::vector<float> life() const; // 1 = newest, towards 0 as points age

    TrailRenderer();
    ~TrailRenderer() override;
    void onCreate() override;
    void onEnable() override;
    void onDestroy() override;
    void record(); // called by the World at the end of each frame

  private:
    static constexpr size_t kRoom = 64;
    // A new game's blade takes the room the last one gave back: its point lists and name.
    Material material_;
    PoolVector<glm::vec3> points_;
    PoolVector<double> born_;
};

// One tween: `apply` receives the object and the normalised time 0..1. Its captures are kept in
// the tween itself (a few values; a lambda capturing more does not compile).
struct Tween {
    float duration = 0.5f;
    bool loop = false;
    InlineFunction<void(GameObject&, float)> apply;
};

// Plays `whileEnabled` from its start each time it is enabled, and a trigger's tween when
// the trigger is fired (only while enabled). `unscaled` runs it on real time (pause screens).
class Animator final : public Component {
  public:
    // Pooled, as the animator itself: made with every copy of a template.
    template <class V>
    using Map =
        std::map<std::string, V, std::less<>, PoolAllocator<std::pair<const std::string, V>>>;

    std::optional<Tween> whileEnabled;
    Map<Tween> triggers;
    bool unscaled = false;

    void setTrigger(std::string_view name);
    std::string lastTrigger() const { return lastTrigger_; }
    int triggerCount(std::string_view name) const;

    void onEnable() override;
    void onUpdate() override;

  private:
    const Tween* playing_ = nullptr;
    float elapsed_ = 0.0f;
    std::string lastTrigger_;
    Map<int> fired_;
};

// Enables or disables the animation controller on `o`, if it has one.
void setAnimatorEnabled(GameObject* o, bool enabled);

} // namespace mv
