#pragma once
// The in-game head-up display and flow: writes the score (or the running double-score total),
// keeps the results screen's texts current, stores a new best the moment it is reached, and
// handles pause, resume, home, retry and the back key.

#include "engine/object.h"
#include "engine/ui.h"

class UIManager final : public mv::Component {
  public:
    mv::Ref<mv::UiText> ScoreText;
    mv::Ref<mv::UiText> finalScore;
    mv::Ref<mv::UiText> bestScore;
    mv::Ref<mv::UiText> doubleScoreText;
    mv::Ref<mv::GameObject> dbObject;    // the double-score display
    mv::Ref<mv::GameObject> pauseCanvas; // the pause screen

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    void pause();
    void Resume();
    void Home();
    void Retry();
    void gameshare() {}
    void gamerate() {}
    void moregame1() {}
};
