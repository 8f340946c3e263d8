#include "blade/BladeController.h"

#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "state/globalValue.h"
#include "state/names.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {
constexpr float kTrailDepth = 10.0f;   // trail points lie this far in front of the camera
constexpr float kMoveThreshold = 0.1f; // world units a move must exceed to add a point
constexpr float kRayLength = 100.0f;
constexpr int kComboFrames = 40;

// "<folder>/<name><kind>", the path of what a cut leaves, built in one buffer that keeps its room
// from cut to cut. The path is read before the next one is built: create() does not keep it.
std::string_view cutPath(std::string_view folder, std::string_view name, std::string_view kind) {
    thread_local std::string path;
    path.assign(folder).append(name).append(kind);
    return path;
}
} // namespace

void BladeController::leavePieces(mv::GameObject& h) {
    mv::World& w = world();
    const glm::vec3 at = h.transform().position();
    if (auto* capsule = h.getComponent<mv::CapsuleCollider>()) capsule->setColliderEnabled(false);
    // Placed as they are made, so that the pieces lay themselves open where they are.
    mv::Ref<mv::GameObject> pieces =
        w.create(cutPath("Slices/", h.name, "Slice"), at, h.transform().rotation());
    w.destroy(pieces, 2.5);
    w.destroy(w.create(cutPath("Splash/", h.name, "Splash"), at), 2.5);
    w.destroy(w.create(cutPath("Shades/", h.name, "Shade"), {at.x, at.y, 30.0f}), 2.5);
}

void BladeController::makeStar(mv::GameObject* cutter, const glm::vec3& at) {
    auto* trail = cutter ? cutter->getComponent<mv::TrailRenderer>() : nullptr;
    if (!trail) return;
    const std::string& material = trail->material().name;
    for (size_t i = 0; i < std::size(names::kTrailMaterials); ++i)
        if (material == names::kTrailMaterials[i]) {
            world().destroy(world().create(paths::kStars[i], at), 3.0);
            return;
        }
}

mv::GameObject* BladeController::showGoodJob(const glm::vec3& at) {
    mv::Ref<mv::GameObject> label = world().create(paths::kGoodJob, at);
    if (label) goodJobs_.push_back(label);
    return label.get();
}

// As a lookup of the label's name would find it: the earliest made that is still there and
// active in the hierarchy.
mv::GameObject* BladeController::oldestGoodJob() {
    std::erase_if(goodJobs_, [](const mv::Ref<mv::GameObject>& l) { return !l; });
    for (const mv::Ref<mv::GameObject>& l : goodJobs_)
        if (l->activeInHierarchy() && l->name == names::kGoodJobClone) return l.get();
    return nullptr;
}

void BladeController::payDouble(int32_t& score) {
    if (doublePaid) return;
    score += doubleInt;
    doublePaid = true;
}

glm::vec3 BladeController::toWorld(const glm::vec3& screen) const {
    mv::Camera* cam = world().mainCamera();
    return cam ? cam->screenToWorld({screen.x, screen.y, kTrailDepth}) : glm::vec3(screen);
}

void BladeController::bladeFrame(bool& hitDetect) {
    if ((pauseCanvas && pauseCanvas->activeInHierarchy()) || globalValue::gameIsOver) return;
    mv::World& w = world();
    const mv::InputState& in = w.input();

    // Combo window.
    if (hitDetect) ++timeCount;
    if (timeCount > kComboFrames) {
        hitDetect = false;
        comboInt = 0;
        timeCount = 0;
    }
    if (in.released) {
        hitDetect = false;
        comboInt = 0;
        timeCount = 0;
    }

    // Pointer sampling, clamped to the screen (integer halves, as the screen size is whole pixels).
    int W = w.screenWidth(), H = w.screenHeight();
    // NOLINTBEGIN(bugprone-integer-division): the centre is a whole pixel on purpose.
    float nx = std::clamp(2.0f * (in.pointer.x - static_cast<float>(W / 2)) / static_cast<float>(W),
                          -1.0f, 1.0f);
    float ny = std::clamp(
        -2.0f * (in.pointer.y - static_cast<float>(H / 2)) / static_cast<float>(H), -1.0f, 1.0f);
    // NOLINTEND(bugprone-integer-division)
    screenInp = {(nx + 1.0f) * 0.5f * static_cast<float>(W),
                 (1.0f - ny) * 0.5f * static_cast<float>(H)};

    // Edges.
    fire_down = false;
    fire_up = false;
    fire = in.held;
    if (fire && !fire_prev) fire_down = true;
    if (!fire && fire_prev) fire_up = true;
    fire_prev = fire;

    Control();

    if (trial_alpha > 0.0f) trial_alpha -= w.deltaTime();
}

void BladeController::Control() {
    mv::World& w = world();
    if (fire_down) {
        trial_alpha = 1.0f;
        linePart = 0;
        start = end = glm::vec3(screenInp, 0.0f);
        AddTrailPosition();
        lineTimer = 0.25f;
        started = true;
    }
    if (fire && started) {
        start = glm::vec3(screenInp, 0.0f);
        if (glm::distance(toWorld(start), toWorld(end)) > kMoveThreshold) {
            lineTimer = 0.25f;
            AddTrailPosition();
            linePart += 1;
        }
        end = glm::vec3(screenInp, 0.0f);
        trial_alpha = 0.75f;
    }
    if (trial_alpha > 0.5f) {
        mv::Camera* cam = w.mainCamera();
        int cast = 0, hits = 0;
        if (cam) {
            // The trail does not change inside the fan, and a hit moves no camera: each point is
            // projected once.
            std::array<glm::vec3, 9> screen; // the ends of the fan's eight segments
            for (size_t k = 0; k < screen.size(); ++k)
                screen[k] = cam->worldToScreen(trailPositions[k]);
            // A ray through the same screen point as a ray that hit nothing finds nothing
            // either: nothing ran between the two casts. It is counted, not cast again. (After
            // a hit the blow may have switched the collider off or moved it: cast again.)
            bool havePrevious = false, previousMissed = false;
            glm::vec3 previous{0.0f};
            for (size_t s = 0; s + 1 < screen.size(); ++s) {
                const glm::vec3 a = screen[s];
                const glm::vec3 b = screen[s + 1];
                const bool empty = segmentFindsNothing(*cam, a, b);
                for (int i = 0; i < raycastCount; ++i) {
                    float t = static_cast<float>(i) / static_cast<float>(raycastCount);
                    glm::vec3 p = a + t * (b - a);
                    ++cast;
                    if (havePrevious && previousMissed && p == previous) continue;
                    havePrevious = true;
                    previous = p;
                    if (empty) {
                        previousMissed = true;
                        continue;
                    }
                    mv::Camera::Ray ray = cam->screenPointToRay(p.x, p.y);
                    auto hit = w.raycast(ray.origin, ray.direction, kRayLength, kCuttableMask);
                    previousMissed = !hit;
                    if (hit) {
                        ++hits;
                        BlowObject(*hit);
                    }
                }
            }
        }
        if (!raysCast_) {
            raysCast_ = &w.counterSlot("rays_cast");
            rayHits_ = &w.counterSlot("ray_hits");
        }
        *raysCast_ += cast;
        *rayHits_ += hits;
    }
    if (trial_alpha == 0.0f) linePart = 0;
    lineTimer -= w.deltaTime();
    if (lineTimer <= 0.0f) {
        AddTrailPosition();
        linePart += 1;
        lineTimer = 0.01f;
    }
    if (fire_up && started) started = false;
}

// The rays of one segment of the fan are parallel (the camera is orthographic) and start on the
// line between its ends, so together they stay inside the box around its two end rays. When no
// cuttable collider reaches into that box, none of them can hit: they are counted, not cast.
// Nothing the segment's own rays do can change that, since a ray that hits nothing does nothing.
bool BladeController::segmentFindsNothing(const mv::Camera& cam, const glm::vec3& a,
                                          const glm::vec3& b) {
    const mv::Camera::Ray ra = cam.screenPointToRay(a.x, a.y);
    const mv::Camera::Ray rb = cam.screenPointToRay(b.x, b.y);
    if (ra.direction != rb.direction) return false;
    const glm::vec3 d = ra.direction * kRayLength;
    glm::vec3 lo = glm::min(glm::min(ra.origin, rb.origin), glm::min(ra.origin + d, rb.origin + d));
    glm::vec3 hi = glm::max(glm::max(ra.origin, rb.origin), glm::max(ra.origin + d, rb.origin + d));
    constexpr float kPad = 0.01f; // the rays between the ends are rounded on their own
    lo -= glm::vec3(kPad);
    hi += glm::vec3(kPad);
    return !world().anyColliderInBox(lo, hi, kCuttableMask);
}

void BladeController::AddTrailPosition() {
    glm::vec3 p = toWorld(start);
    if (linePart < 10) {
        for (int i = std::max(linePart, 0); i < 10; ++i)
            trailPositions[static_cast<size_t>(i)] = p;
        return;
    }
    for (size_t k = 0; k < 9; ++k) {
        trailPositions[k] = trailPositions[k + 1];
        trailPositions[9] = p;
    }
}
