#pragma once
// The blade's fan of rays through one frame's trail. The trail's points are projected onto the
// screen once; between each two neighbours `raysPerSegment` points are spread evenly (the first
// on the older point, none on the newer), and the main camera's ray through each is cast into
// the scene on the cuttable layer. The fan hands its hits out one at a time, in the order of its
// rays, and casts the next ray only when asked again: what the caller does with a hit (a
// collider switched off, a fruit cut into pieces) is seen by the rays after it.
//
// Two shortcuts leave out rays that cannot hit, each behind a function of its own; every ray is
// counted all the same, cast or not.

#include "engine/world.h"

#include <array>
#include <cstddef>
#include <glm/glm.hpp>
#include <optional>
#include <span>

namespace mv {
class Camera;
}

class RayFan {
  public:
    // The trail points the fan runs through: its eight segments.
    static constexpr std::size_t kPoints = 9;

    RayFan(mv::World& world, const mv::Camera& camera, std::span<const glm::vec3, kPoints> trail,
           int raysPerSegment);

    // The next ray of the fan that hits something, cast in order; none once every ray has had
    // its turn.
    std::optional<mv::RaycastHit> next();

    int raysCast() const { return cast_; } // the rays that have had their turn so far
    int hits() const { return hits_; }

  private:
    mv::World& world_;
    const mv::Camera& camera_;
    std::array<glm::vec3, kPoints> screen_; // the trail on the screen; z is the depth
    int raysPerSegment_;
    std::size_t segment_ = 0;
    int ray_ = 0; // the next ray of the segment
    bool segmentEmpty_ = false;
    int cast_ = 0, hits_ = 0;
    // The last ray cast through a screen point, and whether it missed.
    std::optional<glm::vec3> last_;
    bool lastMissed_ = false;

    bool segmentFindsNothing(const glm::vec3& a, const glm::vec3& b) const;
    bool repeatsAMiss(const glm::vec3& p) const;
    std::optional<mv::RaycastHit> castThrough(const glm::vec3& p);
};
