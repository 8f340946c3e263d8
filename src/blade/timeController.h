#pragma once
// The blade and cut controller of the timed modes (Arcade, scene 2; Relax, scene 3): resolves
// what each ray hit means, awards combos (5 points each), sets off the three bonus fruit
// (freeze, frenzy, double score) and runs their bonuses, and punishes a cut bomb with the loss
// of 10 points. It throws the scheduled bonus fruit and keeps `labels`, the bonus banners on
// screen in the order they were shown.

#include "blade/BladeController.h"
#include "effects/LabelMover.h"
#include "engine/audio.h"
#include "state/modes.h"

#include <array>
#include <vector>

class timeController final : public BladeController {
  public:
    static inline bool hitDetect = false; // the timed combo window is open
    // The timed rows of the mode table.
    static inline bool& TimerRayDetect = modeState::timerJustCut; // Arcade: a fruit was just cut
    static inline bool& relaxRayDetect = modeState::relaxJustCut; // Relax: a fruit was just cut
    static inline bool& dbIsEnable = modeState::timedDouble;      // a double-score bonus is running
    static inline bool isFreezy = false;                          // a freeze bonus is running
    static inline bool isFrenzy = false;                          // a frenzy bonus is running
    static inline bool isDouble = false;                          // a double-score bonus is running
    static void resetStatics();

    using BladeController::screenInp; // public in this controller

    // Set in the scene.
    mv::Ref<mv::GameObject> scrDisplay;       // the score display ("once" bounce)
    mv::Ref<mv::GameObject> Cutter;           // the visible blade trail: its colour picks the star
    mv::Ref<mv::GameObject> fruitSpawnr;      // the regular fruit launcher's object
    const mv::AudioClip* comboClip = nullptr; // three fruit in a stroke
    const mv::AudioClip* perfectClip = nullptr; // four
    const mv::AudioClip* freezeIn = nullptr;
    const mv::AudioClip* freezeOut = nullptr;
    const mv::AudioClip* doubleScoreClip = nullptr;
    const mv::AudioClip* bombHitClip = nullptr;
    const mv::AudioClip* frenzyClip = nullptr;
    mv::Ref<mv::GameObject> freezyCanvas, frenzyCanvas, doubleCanvas; // the bonus banners
    mv::Ref<mv::GameObject> blankImage; // shown exactly while the double-score banner is
    mv::Ref<mv::GameObject> starrs;     // shown when the double-score total is doubled

    mv::Ref<mv::GameObject> bombMaker; // the bomb launcher, looked up every frame
    int scn = -1;                      // the scene at creation: selects the mode
    BannerList labels;                 // bonus banners on screen, oldest first
    int frenzyCount = 0;               // scheduled frenzy fruit thrown
    int AllCombo = 0;                  // "goodJob" awards this game
    bool oneBool = false;              // the combo release for this AllCombo has been made

    timeController();
    void onCreate() override;
    void onUpdate() override;
    void BlowObject(const mv::RaycastHit& hit) override;

    void frenzySpawner();
    void comboSpawn();

  private:
    std::array<int, 2> posInt{};

    bool shown(const mv::Ref<mv::GameObject>& o) const { return o && o->activeInHierarchy(); }
    int32_t* score() const;
    void forget(const mv::Ref<mv::GameObject>& banner);
    void createBombLauncherIfNone();
    void powerBurst(const glm::vec3& at);
    void bombPenalty(mv::GameObject& bomb, bool firstHit);
    void comboCheck(mv::GameObject& at);

    mv::Routine trailRestart();
    mv::Routine dbDestry();
    mv::Routine doubleSpawner();
    mv::Routine beforeFreeze();
    mv::Routine freezeOutWait();
    mv::Routine freezeWait();
    mv::Routine frenzyWait();
    mv::Routine dblTextTotal();
    mv::Routine dbOverWait();
    mv::Routine dbDestroy();
};
