#pragma once
// The blade machinery shared by the Classic and the timed controllers: every frame it samples
// the pointer, keeps an invisible trail of the last ten pointer positions projected into the
// scene, and casts a fan of rays through the trail's segments. Every ray that hits something on
// the cuttable layer is handed to the controller's BlowObject, which decides what the hit means.

#include "engine/object.h"
#include "engine/world.h"

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory_resource>
#include <vector>

class BladeController : public mv::Component {
  public:
    int raycastCount = 10;                      // rays per trail segment
    float trial_alpha = 0.0f;                   // blade activity; rays are cast only above 0.5
    std::array<glm::vec3, 10> trailPositions{}; // world points, index 0 the oldest

    // The pause screen; while it is active the blade does nothing.
    mv::Ref<mv::GameObject> pauseCanvas;

    bool started = false;
    glm::vec3 start{0.0f}; // this frame's pointer during a stroke (pixels, z = 0)
    glm::vec3 end{0.0f};   // the previous frame's
    bool fire = false, fire_prev = false, fire_down = false, fire_up = false;
    int linePart = 0;
    float lineTimer = 0.0f;
    int timeCount = 0; // frames since the combo window opened
    int comboInt = 0;  // fruits cut in the current combo window
    // Running total of the current double-score bonus: raised by the cut pieces, shown by the HUD.
    int doubleInt = 0;
    // The running total has been added to the score: an ending in the rest of the bonus's
    // display time must not add it again.
    bool doublePaid = false;

    void Control();
    void AddTrailPosition();
    virtual void BlowObject(const mv::RaycastHit& hit) = 0;
    glm::vec2 sampledPointer() const { return screenInp; }
    // Adds the double-score total to `score` once per bonus.
    void payDouble(int32_t& score);

  protected:
    glm::vec2 screenInp{0.0f}; // this frame's pointer, clamped to the screen

    // What a cut fruit leaves: its collider off (the rest of the frame's rays pass through),
    // then its pieces, splash and stain, each removed 2.5 s later.
    void leavePieces(mv::GameObject& fruit);
    // The combo star in the colour of the blade on `cutter`; none for an unknown colour.
    void makeStar(mv::GameObject* cutter, const glm::vec3& at);

    // The "Good Job!" label of a combo, and the oldest one still shown (none when none is).
    // The labels are kept here as they are made, so that a hit does not look through every
    // object of the scene for one.
    mv::GameObject* showGoodJob(const glm::vec3& at);
    mv::GameObject* oldestGoodJob();

    // Steps 2 to 7 of the frame: combo window, sampling, edges, Control(), decay.
    // `hitDetect` is the combo-window static of the concrete class.
    void bladeFrame(bool& hitDetect);

  private:
    std::pmr::vector<mv::Ref<mv::GameObject>> goodJobs_; // oldest first
    int64_t* raysCast_ = nullptr; // the world's counters, found on the first fan
    int64_t* rayHits_ = nullptr;

    // The steps of Control(), in its order.
    void pressStroke();
    void dragStroke();
    void castFan();
    void addAutomaticPoint();
    glm::vec3 toWorld(const glm::vec3& screen) const;
};
