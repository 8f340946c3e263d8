#pragma once
// The blade and cut controller of the timed modes (Arcade, scene 2; Relax, scene 3).

#include "blade/BladeController.h"
#include "state/modes.h"

#include <vector>

class timeController final : public BladeController {
  public:
    static inline bool hitDetect = false; // the timed combo window is open
    // The timed rows of the mode table.
    static inline bool& TimerRayDetect = modeState::timerJustCut; // Arcade: a fruit was just cut
    static inline bool& relaxRayDetect = modeState::relaxJustCut; // Relax: a fruit was just cut
    static inline bool& dbIsEnable = modeState::timedDouble;      // a double-score bonus is running
    static inline bool isFreezy = false;
    static inline bool isFrenzy = false;
    static inline bool isDouble = false;
    static void resetStatics();

    using BladeController::screenInp; // public in this controller

    // What the ray fan handed over this frame; the timed cut resolution is still to come.
    std::vector<mv::Ref<mv::GameObject>> hits;

    void onCreate() override;
    void onUpdate() override;
    void BlowObject(const mv::RaycastHit& hit) override;
};
