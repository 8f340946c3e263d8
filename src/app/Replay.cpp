/*
 * Records games as they are played and plays them back to check that they repeat. The recorder
 * copies each frame's input and time step before the world runs it; once the game is over it hands
 * the replay to the store, to game services or to both, as a function that makes the text later.
 * The bot's recording and the check each step a Session of their own and read the game-over flag
 * and scores from process-wide state, so those must be read before another session is made.
 */
#include "app/Replay.h"

#include "app/Bot.h"
#include "app/Session.h"
#include "engine/game_services.h"
#include "engine/replay_store.h"
#include "engine/world.h"
#include "state/gameSeed.h"
#include "state/globalValue.h"
#include "state/modes.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace app {

namespace {

// 14400 frames at 60 a second; a screen running at 120 fills the room in two minutes, after which
// the vectors grow.
constexpr size_t kReservedFrames = size_t{60} * 60 * 4; // four minutes of play

} // namespace

void ReplayRecorder::before(mv::World& w, const mv::InputState& input, double dt) {
    const ModeInfo* mode = modeForScene(w.activeScene());
    if (!mode) {
        done_ = true;
        return;
    }
    // A changed start count is the only sign of a new game, so a retry in the same scene also
    // begins a fresh recording.
    if (gameSeed::started != game_) {
        game_ = gameSeed::started;
        // The frames' room is kept from game to game (and made in a frame that loads a
        // scene): recording allocates nothing in the frames of play.
        frames_.clear();
        frames_.reserve(kReservedFrames);
        steps_.clear();
        steps_.reserve(kReservedFrames);
        paced_ = false;
        current_.scene = w.activeScene();
        current_.seed = gameSeed::current;
        current_.width = w.screenWidth();
        current_.height = w.screenHeight();
        // Read at the start, since a best stored during this game would leave the final score
        // equal to it and never above.
        bestBefore_ = w.getInt(mode->bestKey);
        done_ = false;
    }
    // A game whose window changed size cannot be played back: the pointer's pixels would mean
    // other places.
    if (!done_ && (w.screenWidth() != current_.width || w.screenHeight() != current_.height))
        done_ = true;
    if (!done_) {
        frames_.push_back(input);
        steps_.push_back(dt);
        paced_ = paced_ || dt != kReplayFrameStep;
    }
}

void ReplayRecorder::after(mv::World& w) {
    if (done_ || !globalValue::gameIsOver) return;
    // Set before anything else: the game-over flag can stay up for many frames, and the game must
    // be handed over once.
    done_ = true;
    const ModeInfo* mode = modeForScene(w.activeScene());
    if (!mode) return;
    const int score = *mode->score;
    current_.score = score;
    const bool best = store_ && score > bestBefore_;
    const bool send = services_ && services_->takesGames();
    if (!best && !send) return;
    // The text is made and written off the frame.
    auto game = std::make_shared<Replay>(current_);
    game->frames.assign(frames_.begin(), frames_.end());
    // Steps are kept for all frames or for none, because Replay::step() indexes them by frame.
    if (paced_) game->steps.assign(steps_.begin(), steps_.end());
    if (send)
        services_->submitGame(game->scene, std::max(score, modeState::gamePeak),
                              [game] { return replayText(*game); });
    if (best) store_->offer(game->scene, score, [game] { return replayText(*game); });
}

namespace {
class MemoryReplays final : public mv::ReplayStore {
  public:
    // The text is made only when it is asked for, never in the frame that offers it.
    void offer(int scene, int score, std::function<std::string()> text) override {
        auto it = kept_.find(scene);
        // An equal score keeps the earlier game.
        if (it == kept_.end() || score > it->second.score) kept_[scene] = {score, std::move(text)};
    }
    std::optional<std::string> best(int scene) override {
        auto it = kept_.find(scene);
        if (it == kept_.end()) return std::nullopt;
        return it->second.text();
    }
    std::size_t flush(std::chrono::milliseconds) override { return 0; }

  private:
    struct Kept {
        int score = 0;
        std::function<std::string()> text;
    };
    std::map<int, Kept> kept_;
};
} // namespace

std::unique_ptr<mv::ReplayStore> makeMemoryReplays() {
    return std::make_unique<MemoryReplays>();
}

int sceneOfMode(const std::string& name) {
    if (name == "classic") return 1;
    if (name == "arcade") return 2;
    if (name == "relax") return 3;
    return 0;
}

const char* modeTitle(int scene) {
    switch (scene) {
    case 1:
        return "Classic";
    case 2:
        return "Arcade";
    case 3:
        return "Relax";
    default:
        return "?";
    }
}

Replay recordBotGame(int scene, uint64_t seed, long maxFrames) {
    Replay r;
    r.scene = scene;
    r.seed = seed;
    SessionDesc d;
    d.scene = scene;
    d.gameSeed = seed;
    d.config.adsEnabled = false;
    Session s(std::move(d));
    Bot bot(seed);
    // The flag is tested before each step, so the frame that ends the game is the last one
    // recorded.
    for (long f = 0; f < maxFrames && !globalValue::gameIsOver; ++f) {
        mv::InputState in = bot.next(s.world());
        r.frames.push_back(in);
        s.step(in);
    }
    r.score = *modeForScene(scene)->score;
    return r;
}

ReplayOutcome verifyReplay(const Replay& r, std::string* summary) {
    SessionDesc d;
    d.scene = r.scene;
    d.gameSeed = r.seed;
    d.width = r.width;
    d.height = r.height;
    d.config.adsEnabled = false; // a replay plays the game alone
    Session s(std::move(d));
    const ModeInfo* mode = modeForScene(r.scene);
    ReplayOutcome out;
    for (size_t i = 0; i < r.frames.size(); ++i) {
        s.step(r.frames[i], r.step(i));
        if (globalValue::gameIsOver) {
            out.ended = true;
            out.score = *mode->score;
            // With 3000 frames, the game must end at i = 2999 with the recorded score; ending at
            // 2998 sets ended but not reproduced.
            out.reproduced = i + 1 == r.frames.size() && out.score == r.score;
            break;
        }
    }
    if (!out.ended) out.score = *mode->score;
    // The score can finish below its highest point, so the larger of the two is reported.
    out.peak = std::max(out.score, modeState::gamePeak);
    if (summary) *summary = summaryJson(s);
    return out;
}

} // namespace app
