#pragma once
// Slots addressed by index and generation: the one scheme behind Ref handles, physics body ids,
// routine ids and timer records. A released slot's generation moves on, so an old id no longer
// finds it; freed slots are handed out again last-freed first, which keeps ids (and so runs)
// deterministic. Values live in one vector: a pointer to one holds only until the next acquire.

#include "engine/check.h"

#include <cstdint>
#include <vector>

namespace mv {

// "No slot", for lists linked through slot indices.
inline constexpr uint32_t kNoSlot = 0xffffffffu;

template <class T> class SlotMap {
  public:
    // Room for `n` slots before the vectors grow.
    void reserve(uint32_t n) {
        slots_.reserve(n);
        free_.reserve(n);
    }

    // A free slot, or a new one at the end. Its value is as the last release left it.
    uint32_t acquire() {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<uint32_t>(slots_.size());
            MV_ASSERT(index != kNoSlot, "slot map full");
            slots_.emplace_back();
            // Every slot can be free at once: releasing one never allocates.
            if (free_.capacity() < slots_.capacity()) free_.reserve(slots_.capacity());
        }
        MV_ASSERT(!slots_[index].live, "a free slot was live");
        slots_[index].live = true;
        return index;
    }

    // Frees the slot for reuse; ids that named it stop finding it. Generation 0 never names a
    // live slot, so it is skipped when the counter wraps.
    void release(uint32_t index) {
        MV_ASSERT(index < slots_.size(), "releasing a slot that was never made");
        Slot& s = slots_[index];
        MV_ASSERT(s.live, "releasing a slot twice");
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

    uint32_t generation(uint32_t index) const {
        MV_ASSERT(index < slots_.size(), "slot index out of range");
        return slots_[index].generation;
    }
    bool live(uint32_t index) const {
        MV_ASSERT(index < slots_.size(), "slot index out of range");
        return slots_[index].live;
    }
    T& operator[](uint32_t index) {
        MV_ASSERT(index < slots_.size(), "slot index out of range");
        return slots_[index].value;
    }
    const T& operator[](uint32_t index) const {
        MV_ASSERT(index < slots_.size(), "slot index out of range");
        return slots_[index].value;
    }
    // Slots ever made, live or free.
    uint32_t size() const { return static_cast<uint32_t>(slots_.size()); }

  private:
    struct Slot {
        T value{};
        uint32_t generation = 1;
        bool live = false;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

} // namespace mv
