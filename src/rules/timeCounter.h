#pragma once
// The countdown of the timed modes: 60 s in Arcade, 120 s in Relax, shown as "MM : SS". It
// pulses and ticks in the last six seconds, throws a freeze fruit at five readings, can be
// halted by the freeze bonus and stops for good once the game is over. At time up it ends the
// game and runs the end-of-game chain: label, results screen with the ads, best check.

#include "engine/audio.h"
#include "engine/object.h"
#include "engine/ui.h"

#include <array>
#include <string>

class UIManager;

class timeCounter final : public mv::Component {
  public:
    // Set in the scene.
    mv::Ref<mv::UiText> text;         // the display
    mv::Ref<mv::GameObject> timeText; // its object; pulses on "timeAnim"
    const mv::AudioClip* overClip = nullptr;
    mv::Ref<mv::GameObject> frenzyCan, freezyCan, doubleCan; // the bonus banners
    mv::Ref<mv::GameObject> overCanvas;                      // results screen
    mv::Ref<mv::GameObject> overLable;                       // "Time's Up" label
    mv::Ref<mv::GameObject> ImageOfBest;                     // best-score marker

    float timeLeft = 0.0f; // seconds of game time
    bool stop = true;      // halted: before the start, during a freeze, after the end
    float minutes = 0.0f;
    float seconds = 0.0f;
    // One-shot flags of the five freeze readings "01 : 40" ... "00 : 10".
    bool oneLoop = false, twoLoop = false, threeLoop = false, fourLoop = false, fiveLoop = false;

    void onStart() override;
    void onUpdate() override;

    void startTimer(float from);
    void freezySpawner();
    // What the display reads now; the bonus fruit read it as the time left.
    const std::string& reading() const { return reading_; }
    // One of "00 : 06" ... "00 : 01".
    bool inLastSix() const;

  private:
    std::array<int, 2> posInt{};
    bool lpOnce = false; // the time-up sound has been played
    bool onc = false;    // the cheers have been created
    std::string reading_;
    mv::Ref<mv::AudioSource> tick;
    mv::Ref<UIManager> ui_;

    void countdownStep();
    void timeUp();
    mv::Routine lableWait();
    mv::Routine overWait();
    mv::Routine updateCor();
    mv::Routine iswaitads();
};
