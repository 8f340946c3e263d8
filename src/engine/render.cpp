/*
 * Records trail points and plays tweens, both driven by the world's clock. A trail keeps positions
 * and birth times in two parallel lists: record() drops aged entries and adds the head, and life()
 * turns the same birth times into fade values. An animator holds a pointer to the tween it is
 * playing; onEnable and setTrigger choose it and apply it at 0, then onUpdate advances it until it
 * ends or is replaced.
 */
#include "engine/render.h"

#include "engine/world.h"

#include <algorithm>

namespace mv {

// ---- TrailRenderer ----------------------------------------------------------------------

void TrailRenderer::setMaterial(const Material& m) {
    // In place: a new stroke picks a colour, and the name's room is reused.
    material_.color = m.color;
    material_.name.assign(m.name).append(" (Instance)");
}

void TrailRenderer::onCreate() {
    world().registerTrail(this);
    // Room for a fast stroke's points from the start, so that recording them never allocates.
    points_.reserve(kRoom);
    born_.reserve(kRoom);
}

void TrailRenderer::onEnable() {
    // Old points would otherwise join the place where the trail was disabled to the place where it
    // is enabled again.
    points_.clear();
    born_.clear();
}

void TrailRenderer::onDestroy() {
    world().unregisterTrail(this);
}

void TrailRenderer::record() {
    if (!isActiveAndEnabled()) return;
    double now = world().time();
    // Drop aged points, oldest first.
    size_t drop = 0;
    // Points are appended in time order, so the first one young enough ends the search. Both lists
    // lose the same count, which keeps index i the same point in each.
    while (drop < born_.size() && now - born_[drop] > static_cast<double>(time))
        ++drop;
    if (drop > 0) {
        points_.erase(points_.begin(), points_.begin() + static_cast<long>(drop));
        born_.erase(born_.begin(), born_.begin() + static_cast<long>(drop));
    }
    glm::vec3 head = transform().position();
    // Distance is measured from the last kept point, so slow movement adds up: at a minimum of
    // 0.05, steps of 0.02 record on the third, at 0.06.
    if (points_.empty() || glm::distance(points_.back(), head) >= minVertexDistance) {
        points_.push_back(head);
        born_.push_back(now);
    }
}

std::vector<float> TrailRenderer::life() const {
    std::vector<float> out(points_.size());
    double now = world().time();
    for (size_t i = 0; i < points_.size(); ++i) {
        // With time 0.25, a point 0.1 s old has age 0.4 and life 0.6. A time of zero gives life 0
        // without dividing.
        double age = time > 0.0f ? (now - born_[i]) / static_cast<double>(time) : 1.0;
        out[i] = static_cast<float>(std::clamp(1.0 - age, 0.0, 1.0));
    }
    return out;
}

// ---- Animator ---------------------------------------------------------------------------

void Animator::setTrigger(std::string_view name) {
    // Counted even when the animator is disabled or has no tween of this name.
    if (auto it = fired_.find(name); it != fired_.end())
        ++it->second;
    else
        fired_.emplace(std::pmr::string(name), 1);
    lastTrigger_.assign(name); // reuses its room
    if (!isActiveAndEnabled()) return;
    auto it = triggers.find(name);
    if (it == triggers.end()) return;
    // Points into the map, so this entry must not be erased while it plays.
    playing_ = &it->second;
    elapsed_ = 0.0f;
    setIdle(false);
    if (playing_->apply) playing_->apply(gameObject(), 0.0f);
}

int Animator::triggerCount(std::string_view name) const {
    auto it = fired_.find(name);
    return it == fired_.end() ? 0 : it->second;
}

void Animator::onEnable() {
    playing_ = whileEnabled ? &*whileEnabled : nullptr;
    elapsed_ = 0.0f;
    setIdle(playing_ == nullptr);
    if (playing_ && playing_->apply) playing_->apply(gameObject(), 0.0f);
}

void Animator::onUpdate() {
    if (!playing_) return;
    elapsed_ += unscaled ? world().unscaledDeltaTime() : world().deltaTime();
    float d = std::max(playing_->duration, 1e-4f);
    float t = elapsed_ / d;
    // Keeps the fraction: 1.3 s into a 0.5 s loop, t goes from 2.6 to 0.6.
    if (playing_->loop) t -= static_cast<float>(static_cast<int>(t));
    const Tween* tw = playing_;
    // The end is settled before apply runs, so a trigger fired from inside apply is not
    // overwritten. t is cut to exactly 1, so the last pose is reached.
    if (!tw->loop && t >= 1.0f) {
        t = 1.0f;
        playing_ = nullptr;
        setIdle(true); // until a trigger or the next enable
    }
    if (tw->apply) tw->apply(gameObject(), t);
}

void setAnimatorEnabled(GameObject* o, bool enabled) {
    if (!o) return;
    if (auto* anim = o->getComponent<Animator>()) anim->setEnabled(enabled);
}

} // namespace mv
