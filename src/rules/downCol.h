#pragma once
// The Classic miss detector on the miss volume below the play area. Each whole fruit that
// falls in costs a life; the third miss ends the game.

#include "engine/audio.h"
#include "engine/object.h"

class downCol final : public mv::Component {
  public:
    static inline bool invokeCancel = false; // the launchers must stop: the game is ending
    static void resetStatics() { invokeCancel = false; }

    mv::Ref<mv::GameObject> health1, health2, health3; // life markers, lost in this order
    mv::Ref<mv::GameObject> gameOverIcon;
    const mv::AudioClip* looseClip = nullptr;
    const mv::AudioClip* OverClip = nullptr;
    mv::Ref<mv::GameObject> doubleCanvas;
    mv::Ref<mv::GameObject> overCanvas;
    mv::Ref<mv::GameObject> ImageOfBest;

    int colOccure = 0; // misses so far

    void onStart() override;
    void onUpdate() override;
    void onTriggerEnter(mv::Collider& other) override;

  private:
    bool lpOne = false;
    int ii = 0;
    bool onc = false;

    void loseLife(mv::GameObject& marker);
    mv::Routine overWait();
    mv::Routine bestManager();
    mv::Routine iswaitads();
};
