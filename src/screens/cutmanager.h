#pragma once
// The blade trail follower, present in every scene: keeps the screen awake, moves the trail
// object to the finger while it is down, gives the trail a random colour at each touch, plays a
// swish while the trail is long and casts one ray from the finger into the scene. It also holds
// the live score counters of the three modes.

#include "engine/audio.h"
#include "engine/object.h"
#include "engine/render.h"
#include "state/modes.h"

#include <cstdint>
#include <vector>

class UIManager;

class cutmanager final : public mv::Component {
  public:
    // The live scores of the modes; they live in the mode table.
    static inline int32_t& Score = modeState::classicScore;    // Classic
    static inline int32_t& timerScore = modeState::timerScore; // Arcade
    static inline int32_t& relaxScore = modeState::relaxScore; // Relax

    std::vector<mv::Material> trailMaterials;     // at least one
    mv::Ref<mv::AudioSource> bs;                  // the swish source
    std::vector<const mv::AudioClip*> swordClips; // at least one

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    int raysCast() const { return raysCast_; }

  private:
    mv::Ref<mv::TrailRenderer> tr;
    glm::vec3 initialPos{0.0f};
    mv::Ref<UIManager> ui_;
    int raysCast_ = 0;
    bool playScenePaused();
};
