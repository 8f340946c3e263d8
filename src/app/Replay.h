#pragma once
// Replays: the game is deterministic from its seed and its input, so a game is kept as its mode,
// its seed and the input of each of its frames, with the score it reached. The recorder keeps
// the current game; when a game ends above the mode's best, it is offered to the replay store.
//
// Text form, one item a line:
//   mervola-replay 1
//   scene <1..3>
//   seed <unsigned 64-bit>
//   size <width> <height>   the screen in pixels, which the pointer's positions assume
//   score <points>
//   frames <count>
//   <x> <y> <flags> [<step>]
//                        one line a frame: pointer in pixels, flags 1 held, 2 pressed,
//                        4 released, 8 back; the frame's time step in seconds where it was not
//                        1/60 s (a game played at the screen's own pace)

#include "engine/input.h"

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <vector>

namespace mv {
class GameServices;
class ReplayStore;
class World;
} // namespace mv

namespace app {

// The time step of a frame that states none: the headless game's and the bot's.
inline constexpr double kReplayFrameStep = 1.0 / 60.0;

struct Replay {
    int scene = 0;
    uint64_t seed = 0;
    int width = 1280, height = 720;
    int score = 0;
    std::vector<mv::InputState> frames;
    // Each frame's time step in seconds, as the game was stepped by it; empty when every frame
    // was kReplayFrameStep. A step other than that is written as a float, so it plays back the
    // same only when it is one (the window's loop steps in floats for that).
    std::vector<double> steps;
    double step(size_t frame) const { return steps.empty() ? kReplayFrameStep : steps[frame]; }
};

std::string replayText(const Replay& r);
// Null with `error` set when the text is not a replay this build reads.
std::optional<Replay> parseReplay(const std::string& text, std::string& error);

// The replay as played on a screen of `width` x `height`: its pointer positions, in the pixels
// of the screen it was recorded on, mapped to the same places on that one. The recorded size
// says only that; the screen a replay is shown on is the player's.
Replay scaledTo(const Replay& r, int width, int height);

// Watches a session frame by frame: call before() with each frame's input and after() once the
// frame has run. Every finished game goes to game services that take games (the online boards).
class ReplayRecorder {
  public:
    explicit ReplayRecorder(mv::ReplayStore* store, mv::GameServices* services = nullptr)
        : store_(store), services_(services) {}
    void before(mv::World& w, const mv::InputState& input, double dt = kReplayFrameStep);
    void after(mv::World& w);

  private:
    mv::ReplayStore* store_;
    mv::GameServices* services_;
    uint64_t game_ = 0;  // gameSeed::started of the game being recorded; 0 none
    int bestBefore_ = 0; // the mode's best when the game began
    bool done_ = true;   // the game has ended (or is not one to record)
    Replay current_;     // all but its frames, which are recorded below
    // The game's input so far, in the game's memory: a game longer than any before takes its
    // room from the pool. What is offered to the store is a copy on the heap, as the store's
    // worker makes its text and lets it go on a thread of its own.
    std::pmr::vector<mv::InputState> frames_;
    std::pmr::vector<double> steps_; // each frame's time step, beside it
    bool paced_ = false;             // some step was not kReplayFrameStep
};

// Plays a replay through to the end of its game in a session of its own, headless.
struct ReplayOutcome {
    bool reproduced = false; // the game ended on the replay's last frame with its score
    int score = 0;           // the score the game reached here
    int peak = 0;            // its peak: the score of the game's board row
    bool ended = false;      // the game ended within the replay's frames
};
// `summary`, when given, receives the run's summary line at the end.
ReplayOutcome verifyReplay(const Replay& r, std::string* summary = nullptr);
// The bot's first game of `scene` with `seed` in a fresh headless session, recorded as a replay
// that ends on the frame the game ends (or after `maxFrames`), with the score it ended on.
Replay recordBotGame(int scene, uint64_t seed, long maxFrames);
// The scene of a mode's name ("classic", "arcade", "relax"); 0 for any other.
int sceneOfMode(const std::string& name);
const char* modeTitle(int scene); // "Classic", "Arcade", "Relax"

// Replays kept in memory, for a session without a data directory.
std::unique_ptr<mv::ReplayStore> makeMemoryReplays();

} // namespace app
