#include "blade/BladeController.h"

#include "blade/RayFan.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "state/globalValue.h"
#include "state/names.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace {
constexpr float kTrailDepth = 10.0f;   // trail points lie this far in front of the camera
constexpr float kMoveThreshold = 0.1f; // world units a move must exceed to add a point
constexpr int kComboFrames = 40;

// "<folder>/<name><kind>", the path of what a cut leaves.
std::pmr::string cutPath(std::string_view folder, std::string_view name, std::string_view kind) {
    std::pmr::string path;
    path.reserve(folder.size() + name.size() + kind.size());
    path.append(folder).append(name).append(kind);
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
    const std::string_view material = trail->material().name;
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
    if (fire_down) pressStroke();
    if (fire && started) dragStroke();
    if (trial_alpha > 0.5f) castFan();
    if (trial_alpha == 0.0f) linePart = 0;
    addAutomaticPoint();
    if (fire_up && started) started = false;
}

// A press puts the whole trail on the press point.
void BladeController::pressStroke() {
    trial_alpha = 1.0f;
    linePart = 0;
    start = end = glm::vec3(screenInp, 0.0f);
    AddTrailPosition();
    lineTimer = 0.25f;
    started = true;
}

// A move of more than kMoveThreshold since the last frame adds a point (this also runs in the
// frame of the press).
void BladeController::dragStroke() {
    start = glm::vec3(screenInp, 0.0f);
    if (glm::distance(toWorld(start), toWorld(end)) > kMoveThreshold) {
        lineTimer = 0.25f;
        AddTrailPosition();
        linePart += 1;
    }
    end = glm::vec3(screenInp, 0.0f);
    trial_alpha = 0.75f;
}

// Every hit of the fan goes to BlowObject as the fan finds it; the world counts the rays.
void BladeController::castFan() {
    mv::World& w = world();
    int cast = 0, hits = 0;
    if (const mv::Camera* cam = w.mainCamera()) {
        RayFan fan(w, *cam, std::span(trailPositions).first<RayFan::kPoints>(), raycastCount);
        while (std::optional<mv::RaycastHit> hit = fan.next())
            BlowObject(*hit);
        cast = fan.raysCast();
        hits = fan.hits();
    }
    if (!raysCast_) { // the counters' slots, found once
        raysCast_ = &w.counterSlot("rays_cast");
        rayHits_ = &w.counterSlot("ray_hits");
    }
    *raysCast_ += cast;
    *rayHits_ += hits;
}

// While the pointer rests (or after a release), a point every frame once lineTimer runs out:
// the trail collapses onto where the pointer is.
void BladeController::addAutomaticPoint() {
    lineTimer -= world().deltaTime();
    if (lineTimer <= 0.0f) {
        AddTrailPosition();
        linePart += 1;
        lineTimer = 0.01f;
    }
}

void BladeController::AddTrailPosition() {
    glm::vec3 p = toWorld(start);
    if (linePart < 10) {
        for (int i = std::max(linePart, 0); i < 10; ++i)
            trailPositions[static_cast<size_t>(i)] = p;
        return;
    }
    // The older points move down one slot and the oldest is dropped; the newest takes the last
    // two, so that the fan, which ends at slot 8, always reaches it.
    std::copy(trailPositions.begin() + 1, trailPositions.begin() + 9, trailPositions.begin());
    trailPositions[8] = p;
    trailPositions[9] = p;
}
