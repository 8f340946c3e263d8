#pragma once
// Objects, transforms and components. A GameObject is owned by its World; components are owned
// by their object. Everything else holds Refs.

#include "engine/pool.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/slot_map.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace mv {

class Collider;
class Component;
class GameObject;
class World;

class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    glm::vec3 localPosition() const { return position_; }
    glm::quat localRotation() const { return rotation_; }
    glm::vec3 localScale() const { return scale_; }
    void setLocalPosition(const glm::vec3& p);
    void setLocalRotation(const glm::quat& q);
    void setLocalScale(const glm::vec3& s);

    glm::vec3 position() const; // world
    glm::quat rotation() const; // world
    glm::vec3 lossyScale() const;
    void setPosition(const glm::vec3& world);
    void setRotation(const glm::quat& world);
    // Moves along the object's own axes (rotation applied, scale not).
    void translate(const glm::vec3& local);
    glm::mat4 localToWorld() const;

    GameObject& gameObject() const { return owner_; }
    GameObject* parent() const { return parent_; }
    // Keeps the local values (the object moves with its new parent).
    void setParent(GameObject* parent);
    using ChildList = std::pmr::vector<GameObject*>;
    const ChildList& children() const { return children_; }
    GameObject* child(size_t index) const {
        return index < children_.size() ? children_[index] : nullptr;
    }
    size_t childCount() const { return children_.size(); }

  private:
    friend class World;
    GameObject& owner_;
    GameObject* parent_ = nullptr;
    ChildList children_;
    glm::vec3 position_{0.0f};
    glm::quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale_{1.0f};
    // The world matrix and rotation, rebuilt on first use after this transform or one above it
    // changed. A clean transform has clean ancestors, so marking stops at a dirty one.
    mutable glm::mat4 worldMatrix_{1.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable bool dirty_ = true;
    mutable glm::mat4 worldInverse_{1.0f}; // of worldMatrix_, while inverseValid_
    mutable bool inverseValid_ = false;
    void refresh() const;
    const glm::mat4& worldToLocal() const;
    void markDirty();
    void touched();
};

// Objects and components live in the game's memory (engine/pool.h), as do their lists and names.
class GameObject final : public Handle, public Pooled {
  public:
    std::pmr::string name;
    std::pmr::string tag = "Untagged";
    int layer = 0;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    World& world() const { return world_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool active);
    bool destroyRequested() const;
    // Taken out of its world (its handles read empty); only a raw pointer kept from before
    // still reaches it, until the end of the frame.
    bool removed() const { return removed_; }

    template <class T, class... Args> T* addComponent(Args&&... args);
    template <class T> T* getComponent() const;
    template <class T> T* getComponentInChildren() const; // self first, then children depth first
    template <class T> std::vector<T*> getComponentsInChildren() const;
    using ComponentList = std::pmr::vector<std::unique_ptr<Component>>;
    const ComponentList& components() const { return components_; }

    GameObject(World& world, std::pmr::string name);
    ~GameObject() override;

  private:
    friend class World;
    friend class Transform;
    World& world_;
    Transform transform_{*this};
    ComponentList components_;
    bool active_ = true;
    bool persistent_ = false; // survives scene loads
    bool removed_ = false;
    bool pendingDestroy_ = false;
    bool moved_ = false;     // in the World's list of objects moved since the bodies were synced
    double destroyAt_ = 0.0; // scaled game time, valid when pendingDestroy_
    uint64_t serial_ = 0;    // creation order
    Component* attach(std::unique_ptr<Component> c);
    void noteMoved(); // its transform changed (Transform)
};

class Component : public Handle, public Pooled {
  public:
    Component();
    ~Component() override;

    // Hooks, in the order the engine calls them. All empty by default.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    // A component that keeps this one is never walked again: most have nothing to do each frame.
    virtual void onUpdate() { skipsUpdate_ = true; }
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // This component as a collider, or null: what the physics sync asks of every component of
    // a moved object, answered without a dynamic_cast (costly, and dearer still in WebAssembly).
    virtual Collider* asCollider() { return nullptr; }

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const { return object_->transform(); }
    World& world() const { return object_->world(); }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }

    // Timed routines owned by this component.
    uint64_t startRoutine(Routine routine);
    void stopRoutine(uint64_t id);
    void stopAllRoutines();
    size_t runningRoutines() const { return routineCount_; }

    // Calls a member registered with `method` by name, after `delay` seconds of scaled game time,
    // optionally repeating. They keep running while the object is inactive.
    void schedule(std::string_view name, double delay);
    void scheduleRepeating(std::string_view name, double first, double every);
    void cancelScheduled();
    void cancelScheduled(std::string_view name);
    bool isScheduled(std::string_view name) const;

  protected:
    // Nothing to do in the frames ahead until the component itself says otherwise: the frame's
    // walk passes over it without calling onUpdate.
    void setIdle(bool idle) { idle_ = idle; }

    // `name` is a literal: the list keeps a view of it.
    template <class C, std::size_t N> void method(const char (&name)[N], void (C::*fn)()) {
        static_assert(std::is_base_of_v<Component, C>);
        methods_.push_back(
            std::make_unique<Method>(Method{{},
                                            std::string_view(name, N - 1),
                                            Call{this, static_cast<void (Component::*)()>(fn)}}));
    }

  private:
    friend class World;
    friend class GameObject;
    friend class Scheduler;
    GameObject* object_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;        // onCreate has run
    bool started_ = false;        // onStart has run
    bool skipsUpdate_ = false;    // has no per-frame work (see onUpdate)
    bool idle_ = false;           // has none for now (see setIdle)
    const char* class_ = nullptr; // the class it was made as (addComponent)
    uint64_t wokenFrame_ = 0;
    // Its routines and its scheduled calls, linked through their records in the Scheduler.
    uint32_t routinesHead_ = kNoSlot;
    uint32_t routineCount_ = 0;
    uint32_t callsHead_ = kNoSlot;
    // A member of the component's own class, called on it.
    struct Call {
        Component* self;
        void (Component::*fn)();
        void operator()() const { (self->*fn)(); }
    };
    struct Method : Pooled {
        std::string_view name;
        Call call;
    };
    // Each on its own: a call may register more, and the running one must not move.
    std::pmr::vector<std::unique_ptr<Method>> methods_;
    const Method* findMethod(std::string_view name) const;
};

// One address per component class, to tell a component's own class without RTTI's name
// comparisons.
template <class T> inline constexpr char kComponentClass = 0;

template <class T, class... Args> T* GameObject::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    c->class_ = &kComponentClass<T>;
    return static_cast<T*>(attach(std::move(c)));
}

template <class T> T* GameObject::getComponent() const {
    // A final class has no subclasses: its components are exactly those made as it.
    if constexpr (std::is_final_v<T>) {
        for (const auto& c : components_)
            if (c->class_ == &kComponentClass<T>) return static_cast<T*>(c.get());
    } else {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T> T* GameObject::getComponentInChildren() const {
    if (T* t = getComponent<T>()) return t;
    for (GameObject* child : transform_.children())
        if (T* t = child->getComponentInChildren<T>()) return t;
    return nullptr;
}

template <class T> std::vector<T*> GameObject::getComponentsInChildren() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (GameObject* child : transform_.children()) {
        auto more = child->getComponentsInChildren<T>();
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

} // namespace mv
