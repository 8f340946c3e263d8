#pragma once
// Weak, generation-checked handles between objects and components. A handle whose target was
// removed reads as empty; `if (ref)` asks "does it still exist". Ownership stays with the World.

#include "engine/check.h"

#include <cstdint>
#include <type_traits>

namespace mv {

class World;

// Base of everything a Ref can name (GameObject, Component). The World hands out the slot.
class Handle {
  public:
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    virtual ~Handle() = default;

  private:
    friend class World;
    template <class T> friend class Ref;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
    uint32_t world_ = 0;
};

// Looks a slot up in the live World; null when the world, slot or generation do not match.
Handle* resolveHandle(uint32_t world, uint32_t slot, uint32_t generation);

template <class T> class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { // NOLINT: implicit on purpose, as with a pointer
        if (target) {
            const Handle* h = target;
            world_ = h->world_;
            slot_ = h->slot_;
            generation_ = h->generation_;
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other)
        : world_(other.world_), slot_(other.slot_), generation_(other.generation_) {}

    T* get() const {
        if (generation_ == 0) return nullptr;
        return static_cast<T*>(resolveHandle(world_, slot_, generation_));
    }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const {
        T* p = get();
        MV_ASSERT(p, "dereferencing an empty Ref");
        return p;
    }
    T& operator*() const { return *operator->(); }
    bool operator==(const Ref& o) const {
        return world_ == o.world_ && slot_ == o.slot_ && generation_ == o.generation_;
    }
    void reset() { world_ = slot_ = generation_ = 0; }

  private:
    template <class U> friend class Ref;
    uint32_t world_ = 0, slot_ = 0, generation_ = 0;
};

} // namespace mv
