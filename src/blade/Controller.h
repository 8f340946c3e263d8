#pragma once
// The blade and cut controller of Classic mode (scene 1): resolves what each ray hit means,
// awards combos, runs the double-score bonus, throws the double-score fruit every ten seconds
// and, after a bomb, the end-of-game chain.

#include "blade/BladeController.h"
#include "engine/audio.h"
#include "state/modes.h"

#include <array>

class Controller final : public BladeController {
  public:
    static inline bool hitDetect = false; // the Classic combo window is open
    // A fruit was just cut; its pieces take the point (Classic's row of the mode table).
    static inline bool& rayDetect = modeState::classicJustCut;
    // A double-score bonus is running.
    static inline bool& dbClassicIsEnable = modeState::classicDouble;
    static void resetStatics();

    // Set in the scene.
    mv::Ref<mv::GameObject> scrDisplay;       // the score display ("once" bounce)
    mv::Ref<mv::GameObject> DownCol;          // the miss volume
    mv::Ref<mv::GameObject> fadeIn;           // the opening overlay (animation controller)
    mv::Ref<mv::GameObject> Cutter;           // the visible blade trail: its colour picks the star
    const mv::AudioClip* comboClip = nullptr; // three fruit in a stroke
    const mv::AudioClip* perfectClip = nullptr; // four
    const mv::AudioClip* OverClip = nullptr;
    const mv::AudioClip* doubleScoreClip = nullptr;
    mv::Ref<mv::GameObject> doubleCanvas; // the double-score display
    mv::Ref<mv::GameObject> blankImage;   // overlay shown together with it
    mv::Ref<mv::GameObject> starrs;       // star effect when a bonus total is paid out
    mv::Ref<mv::GameObject> overLable;    // "Game Over" label
    mv::Ref<mv::GameObject> overCanvas;   // results screen
    mv::Ref<mv::GameObject> ImageOfBest;  // best-score marker on the results screen

    bool afterTwoLife = false; // set at the second miss: no more double-score fruit

    Controller();
    void onCreate() override;
    void onUpdate() override;
    void BlowObject(const mv::RaycastHit& hit) override;

    void fadeInOut();
    void doubleSpawner();
    // The results screen is up: the game's one leaderboard row goes out once no bonus can
    // add to its score any more.
    void gameEnded();

  private:
    std::array<int, 2> posInt{};
    bool lpOne = false;     // the game-over sound has been played
    int ii = 0;             // runs of overWait
    bool onc = false;       // the cheers have been created
    int bonusesPending = 0; // double-score totals not yet paid into the score
    bool ended = false;     // the results screen has been shown
    bool reported = false;  // this game's score is on the leaderboard

    void reportFinal();

    void comboCheck(mv::GameObject& at);
    mv::Routine fadeOutWait();
    mv::Routine dbOverWait();
    mv::Routine dblTextTotal();
    mv::Routine dbDestroy();
    mv::Routine lableWait();
    mv::Routine overWait();
    mv::Routine bestManager();
    mv::Routine iswaitads();
};
