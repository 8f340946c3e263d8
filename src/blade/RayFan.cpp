#include "blade/RayFan.h"

#include "engine/camera.h"
#include "engine/world.h"
#include "state/names.h"

namespace {
constexpr float kRayLength = 100.0f;
} // namespace

RayFan::RayFan(mv::World& world, const mv::Camera& camera,
               std::span<const glm::vec3, kPoints> trail, int raysPerSegment)
    : world_(world), camera_(camera), raysPerSegment_(raysPerSegment) {
    // The trail does not change inside the fan, and a hit moves no camera: each point is
    // projected once.
    for (std::size_t k = 0; k < kPoints; ++k)
        screen_[k] = camera.worldToScreen(trail[k]);
}

std::optional<mv::RaycastHit> RayFan::next() {
    for (; segment_ + 1 < kPoints; ++segment_, ray_ = 0) {
        const glm::vec3 a = screen_[segment_];
        const glm::vec3 b = screen_[segment_ + 1];
        if (ray_ == 0) segmentEmpty_ = segmentFindsNothing(a, b);
        while (ray_ < raysPerSegment_) {
            const float t = static_cast<float>(ray_) / static_cast<float>(raysPerSegment_);
            const glm::vec3 p = a + t * (b - a);
            ++ray_;
            ++cast_;
            if (repeatsAMiss(p)) continue;
            last_ = p;
            if (segmentEmpty_) {
                lastMissed_ = true;
                continue;
            }
            std::optional<mv::RaycastHit> hit = castThrough(p);
            lastMissed_ = !hit;
            if (hit) {
                ++hits_;
                return hit;
            }
        }
    }
    return std::nullopt;
}

std::optional<mv::RaycastHit> RayFan::castThrough(const glm::vec3& p) {
    const mv::Camera::Ray ray = camera_.screenPointToRay(p.x, p.y);
    return world_.raycast(ray.origin, ray.direction, kRayLength, kCuttableMask);
}

// Shortcut: a segment no cuttable collider reaches is counted, not cast. The rays of one
// segment are parallel (the camera is orthographic) and start on the line between its ends, so
// together they stay inside the box around its two end rays; when no cuttable collider's box
// reaches into it, none of them can hit, and a ray that hits nothing does nothing to change that.
// One box query against the physics' tree in place of ten ray casts. It pays while few fruit are
// in the air: BM_ClassicFrame/10 and BM_TimedFrenzyFrame/10 took about a third less time with it,
// where BM_RayFan, whose every segment crosses fruit, pays for the queries (measured with
// Debian 12's Bullet, libbullet-dev 3.24).
bool RayFan::segmentFindsNothing(const glm::vec3& a, const glm::vec3& b) const {
    const mv::Camera::Ray ra = camera_.screenPointToRay(a.x, a.y);
    const mv::Camera::Ray rb = camera_.screenPointToRay(b.x, b.y);
    if (ra.direction != rb.direction) return false;
    const glm::vec3 d = ra.direction * kRayLength;
    glm::vec3 lo = glm::min(glm::min(ra.origin, rb.origin), glm::min(ra.origin + d, rb.origin + d));
    glm::vec3 hi = glm::max(glm::max(ra.origin, rb.origin), glm::max(ra.origin + d, rb.origin + d));
    constexpr float kPad = 0.01f; // the rays between the ends are rounded on their own
    lo -= glm::vec3(kPad);
    hi += glm::vec3(kPad);
    return !world_.anyColliderInBox(lo, hi, kCuttableMask);
}

// Shortcut: a ray through the same screen point as the last one, which missed, would miss
// again (nothing ran between the two casts), so it is counted, not cast. After a hit it is cast
// again: the hit may have switched its collider off or moved it. A resting pointer collapses the
// trail onto one point, and its whole fan onto one ray: BM_RayFanAtRest, a fan beside a fruit,
// took about 0.7 us with it and 6.4 us without (measured with Debian 12's Bullet, libbullet-dev
// 3.24).
bool RayFan::repeatsAMiss(const glm::vec3& p) const {
    return last_ && lastMissed_ && p == *last_;
}
