#pragma once
// The in-game head-up display and flow: writes the score (or the running double-score total),
// keeps the results screen's texts current, stores a new best the moment it is reached, and
// handles pause, resume, home, retry and the keys: back pauses the game, resumes it from the
// pause screen and leaves the results screen for the menu; Space, or Enter with no button
// focused, resumes from the pause screen.

#include "engine/object.h"
#include "engine/ui.h"

class BladeController;

namespace mv {
class World;
}

class UIManager final : public mv::Component {
  public:
    mv::Ref<mv::UiText> ScoreText;
    mv::Ref<mv::UiText> finalScore;
    mv::Ref<mv::UiText> bestScore;
    mv::Ref<mv::UiText> doubleScoreText;
    mv::Ref<mv::GameObject> dbObject;    // the double-score display
    mv::Ref<mv::GameObject> pauseCanvas; // the pause screen
    mv::Ref<mv::GameObject> overCanvas;  // the results screen

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    // Stores the live score as the mode's best when it has passed it, unless the double-score
    // display stands (its points are stored once it closes). Called wherever a score changes,
    // so the best is in the file in the frame that set it. Returns the stored best (0 outside
    // the play scenes).
    int storeBest();
    static void storeBest(mv::World& w);

    void pause();
    void Resume();
    void Home();
    void Retry();
    void gameshare() {}
    void gamerate() {}
    void moregame1() {}

  private:
    // The pause screen was up in the last frame: a key that opened it in this frame (Enter on
    // the pause button) does not close it again.
    bool pausedBefore_ = false;
    mv::Ref<BladeController> blade_;
    static void showNumber(mv::UiText& label, int value);
};
