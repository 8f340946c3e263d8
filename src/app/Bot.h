#pragma once
// A player made of code: it drives the pointer as a person would. It strokes through fruit,
// avoids bombs most of the time, makes a combo now and then, misses some fruit, and presses
// Retry (and closes a full-screen ad) when a game is over, so one run plays many games. Started
// in the menu, it cuts the start fruit and a mode fruit instead, and after each game goes Home
// and takes the next mode in turn (Classic, Arcade, Relax, ...).

#include "engine/input.h"
#include "engine/random.h"

#include <cstdint>

namespace mv {
class World;
}

namespace app {

class Bot {
  public:
    // `viaMenu`: after a game, Home and the next mode rather than Retry.
    explicit Bot(uint64_t seed, bool viaMenu = false);
    // The input of the next frame.
    mv::InputState next(mv::World& w);

  private:
    enum class State { Idle, Stroke, Rest };
    mv::Random rng_;
    State state_ = State::Idle;
    int frame_ = 0;  // frames into the current state
    int length_ = 0; // frames the state lasts
    glm::vec2 from_{0.0f}, to_{0.0f};
    glm::vec2 pointer_{640.0f, 360.0f};
    bool held_ = false;
    int waited_ = 0; // frames spent looking at the results screen or an ad
    bool viaMenu_ = false;
    int nextMode_ = 0; // the menu fruit to cut next: 0 Classic, 1 Arcade, 2 Relax
    int menuWait_ = 0; // frames spent looking at the current menu screen

    // The next frame in the menu: a cut through the start fruit or the next mode's fruit.
    mv::InputState menu(mv::World& w);
    mv::InputState stroke();

    bool planStroke(mv::World& w);
    mv::InputState tap(glm::vec2 at);
};

} // namespace app
