#pragma once
// The blade and cut controller of Classic mode (scene 1).

#include <vector>

#include "blade/BladeController.h"
#include "platform/audio.h"

class Controller final : public BladeController {
public:
    static inline bool hitDetect = false;          // the Classic combo window is open
    static inline bool rayDetect = false;          // a fruit was just cut; its pieces take the point
    static inline bool dbClassicIsEnable = false;  // a double-score bonus is running

    // Set in the scene.
    mv::Ref<mv::GameObject> doubleCanvas;  // the double-score display
    mv::Ref<mv::GameObject> blankImage;    // overlay shown together with it
    mv::Ref<mv::GameObject> fadeIn;        // the opening fade overlay (animation controller)

    int doubleInt = 0;  // running total of the current double-score bonus

    // Objects handed over by the ray fan, in order (the cut itself is resolved elsewhere).
    std::vector<mv::Ref<mv::GameObject>> hits;

    Controller();
    void onCreate() override;
    void onUpdate() override;
    void BlowObject(const mv::RaycastHit& hit) override;

    void fadeInOut();
    void doubleSpawner();

private:
    mv::Routine fadeOutWait();
};
