#pragma once
// The blade trail follower, present in every scene: keeps the screen awake, moves the trail
// object to the finger while it is down, gives the trail a random colour at each touch, plays a
// swish while the trail is long and casts one ray from the finger into the scene. It also holds
// the live score counters of the three modes. In the menu it also runs the start and selection
// screens: the start fruit, the hover zones and their markers, the mode fruit, the hand hint and
// the loading of the chosen mode.

#include "engine/audio.h"
#include "engine/object.h"
#include "engine/render.h"
#include "state/modes.h"

#include <cstdint>
#include <memory_resource>
#include <vector>

class UIManager;

class cutmanager final : public mv::Component {
  public:
    // The live scores of the modes; they live in the mode table.
    static inline int32_t& Score = modeState::classicScore;    // Classic
    static inline int32_t& timerScore = modeState::timerScore; // Arcade
    static inline int32_t& relaxScore = modeState::relaxScore; // Relax

    // The menu's objects; empty in the play scenes.
    mv::Ref<mv::GameObject> startCanvas;     // the start screen
    mv::Ref<mv::GameObject> SelectionCanvas; // the selection screen
    mv::Ref<mv::GameObject> fadeinOut;       // the menu's fade overlay
    mv::Ref<mv::GameObject> Hand;            // the hand hint
    mv::Ref<mv::GameObject> h1, h2, h3;      // the markers of the hover zones "one" to "three"
    mv::Ref<mv::GameObject> bgPlayer;        // the background music, switched on after 0.5 s

    // In the game's memory (std::pmr lists), as every game's scene makes them anew.
    std::pmr::vector<mv::Material> trailMaterials;     // at least one
    mv::Ref<mv::AudioSource> bs;                       // the swish source
    std::pmr::vector<const mv::AudioClip*> swordClips; // at least one

    // The back key on the menu: the selection screen goes back to a fresh start screen.
    void backBtn();

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    int raysCast() const { return raysCast_; }

  private:
    mv::Ref<mv::GameObject> classic, time, relax; // the three mode fruit, found every frame
    mv::Ref<mv::TrailRenderer> tr;
    glm::vec3 initialPos{0.0f};
    mv::Ref<UIManager> ui_;
    int raysCast_ = 0;
    bool playScenePaused();
    void onMenuHit(mv::GameObject& hit);
    void showMarker(mv::GameObject* shown);
    void chooseMode(mv::GameObject& fruit);
    void cutEffects(mv::GameObject& fruit, const char* slice, float scale, const char* splash,
                    const char* shade);
    void handManager();
    void handFalse();
    mv::Routine musicWait();
    mv::Routine handDestroy();
    mv::Routine selectionWait();
    mv::Routine iswaitads();
    mv::Routine destWait();
    mv::Routine classicWait();
    mv::Routine timeWait();
    mv::Routine pipelineWait();
};
