#pragma once
// Slots addressed by index and generation: the scheme behind Ref handles and physics body ids.
// A released slot's generation moves on, so an old id no longer finds it; freed slots are handed
// out again last-freed first, which keeps ids (and so runs) deterministic.

#include <cstdint>
#include <memory_resource>
#include <vector>

namespace mv {

template <class T> class SlotMap {
  public:
    // A free slot, or a new one at the end. Its value is as the last release left it.
    uint32_t acquire() {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        slots_[index].live = true;
        return index;
    }

    // Frees the slot for reuse; ids that named it stop finding it. Generation 0 never names a
    // live slot, so it is skipped when the counter wraps.
    void release(uint32_t index) {
        Slot& s = slots_[index];
        if (!s.live) return;
        s.live = false;
        if (++s.generation == 0) s.generation = 1;
        free_.push_back(index);
    }

    // The live slot that `index` and `generation` name, or null.
    T* find(uint32_t index, uint32_t generation) {
        if (index >= slots_.size()) return nullptr;
        Slot& s = slots_[index];
        return s.live && s.generation == generation ? &s.value : nullptr;
    }
    const T* find(uint32_t index, uint32_t generation) const {
        return const_cast<SlotMap*>(this)->find(index, generation);
    }

    uint32_t generation(uint32_t index) const { return slots_[index].generation; }
    bool live(uint32_t index) const { return slots_[index].live; }
    T& operator[](uint32_t index) { return slots_[index].value; }
    const T& operator[](uint32_t index) const { return slots_[index].value; }
    // Slots ever made, live or free.
    uint32_t size() const { return static_cast<uint32_t>(slots_.size()); }

  private:
    struct Slot {
        T value{};
        uint32_t generation = 1;
        bool live = false;
    };
    std::pmr::vector<Slot> slots_; // in the game's memory (engine/pool.h)
    std::pmr::vector<uint32_t> free_;
};

} // namespace mv
