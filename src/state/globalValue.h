#pragma once
// Holds the process-wide flags through which the game's components talk. Its hooks do nothing.

#include "engine/object.h"

class globalValue final : public mv::Component {
  public:
    static inline bool gameIsOver = false;   // the current game has ended
    static inline bool trailStopper = false; // the visible trail must not follow the pointer
    static inline bool isMusic = true;       // music and sound effects on (not stored)
    static inline bool isVibrate = true;     // vibration on (not stored)

    static void resetStatics() {
        gameIsOver = false;
        trailStopper = false;
        isMusic = true;
        isVibrate = true;
    }
};
