#include "app/Replay.h"

#include "app/Session.h"
#include "engine/game_services.h"
#include "engine/replay_store.h"
#include "engine/world.h"
#include "state/gameSeed.h"
#include "state/globalValue.h"
#include "state/modes.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>

namespace app {

namespace {

constexpr const char* kMagic = "mervola-replay 1";
constexpr long kMaxFrames = 60L * 60 * 60 * 24;         // a day of play: more than any game lasts
constexpr size_t kReservedFrames = size_t{60} * 60 * 4; // four minutes of play

enum Flag : unsigned { kHeld = 1, kPressed = 2, kReleased = 4, kBack = 8 };

template <class T> bool number(std::string_view s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// "key value" with the expected key.
template <class T> bool field(std::istream& in, const char* key, T& out) {
    std::string line;
    if (!std::getline(in, line)) return false;
    std::string_view v(line);
    std::string_view k(key);
    if (v.substr(0, k.size()) != k || v.size() <= k.size() + 1 || v[k.size()] != ' ') return false;
    return number(v.substr(k.size() + 1), out);
}

bool coordinate(std::string_view s, float& out) {
    // from_chars for floats: exact round trip of what replayText wrote.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out > -1e6f && out < 1e6f;
}

// "size W H", each from 64 to 16384 as a window may be.
bool screenSize(std::string_view line, int& w, int& h) {
    if (line.substr(0, 5) != "size ") return false;
    line.remove_prefix(5);
    size_t gap = line.find(' ');
    if (gap == std::string_view::npos || !number(line.substr(0, gap), w) ||
        !number(line.substr(gap + 1), h))
        return false;
    return w >= 64 && h >= 64 && w <= 16384 && h <= 16384;
}

} // namespace

std::string replayText(const Replay& r) {
    std::string out;
    out.reserve(64 + r.frames.size() * 16);
    out += kMagic;
    out += "\nscene " + std::to_string(r.scene) + "\nseed " + std::to_string(r.seed) + "\nsize " +
           std::to_string(r.width) + " " + std::to_string(r.height) + "\nscore " +
           std::to_string(r.score) + "\nframes " + std::to_string(r.frames.size()) + "\n";
    char buf[64];
    for (const mv::InputState& f : r.frames) {
        unsigned flags = (f.held ? kHeld : 0u) | (f.pressed ? kPressed : 0u) |
                         (f.released ? kReleased : 0u) | (f.backReleased ? kBack : 0u);
        // Shortest text that reads back to the same float.
        char* p = buf;
        p = std::to_chars(p, buf + 24, f.pointer.x).ptr;
        *p++ = ' ';
        p = std::to_chars(p, buf + 48, f.pointer.y).ptr;
        *p++ = ' ';
        p = std::to_chars(p, buf + 60, flags).ptr;
        *p++ = '\n';
        out.append(buf, p);
    }
    return out;
}

std::optional<Replay> parseReplay(const std::string& text, std::string& error) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kMagic) {
        error = "not a Mervola replay (or one of a newer format)";
        return std::nullopt;
    }
    Replay r;
    long frames = 0;
    std::string size;
    if (!field(in, "scene", r.scene) || !modeForScene(r.scene) || !field(in, "seed", r.seed) ||
        !std::getline(in, size) || !screenSize(size, r.width, r.height) ||
        !field(in, "score", r.score) || r.score < 0 || !field(in, "frames", frames) || frames < 1 ||
        frames > kMaxFrames) {
        error = "the replay's header is damaged";
        return std::nullopt;
    }
    r.frames.reserve(static_cast<size_t>(frames));
    for (long i = 0; i < frames; ++i) {
        if (!std::getline(in, line)) {
            error = "the replay ends after " + std::to_string(i) + " of its " +
                    std::to_string(frames) + " frames";
            return std::nullopt;
        }
        std::string_view v(line);
        size_t a = v.find(' '), b = a == std::string_view::npos ? a : v.find(' ', a + 1);
        mv::InputState f;
        unsigned flags = 0;
        if (b == std::string_view::npos || !coordinate(v.substr(0, a), f.pointer.x) ||
            !coordinate(v.substr(a + 1, b - a - 1), f.pointer.y) ||
            !number(v.substr(b + 1), flags) || flags > 15) {
            error = "frame " + std::to_string(i + 1) + " of the replay is damaged";
            return std::nullopt;
        }
        f.held = flags & kHeld;
        f.pressed = flags & kPressed;
        f.released = flags & kReleased;
        f.backReleased = flags & kBack;
        r.frames.push_back(f);
    }
    if (std::getline(in, line) && !line.empty()) {
        error = "the replay has more lines than its frames";
        return std::nullopt;
    }
    return r;
}

void ReplayRecorder::before(mv::World& w, const mv::InputState& input) {
    const ModeInfo* mode = modeForScene(w.activeScene());
    if (!mode) {
        done_ = true;
        return;
    }
    if (gameSeed::started != game_) {
        game_ = gameSeed::started;
        // The frames' room is kept from game to game (and made in a frame that loads a
        // scene): recording allocates nothing in the frames of play.
        current_.frames.clear();
        current_.frames.reserve(kReservedFrames);
        current_.scene = w.activeScene();
        current_.seed = gameSeed::current;
        current_.width = w.screenWidth();
        current_.height = w.screenHeight();
        bestBefore_ = w.getInt(mode->bestKey);
        done_ = false;
    }
    // A game whose window changed size cannot be played back: the pointer's pixels would mean
    // other places.
    if (!done_ && (w.screenWidth() != current_.width || w.screenHeight() != current_.height))
        done_ = true;
    if (!done_) current_.frames.push_back(input);
}

void ReplayRecorder::after(mv::World& w) {
    if (done_ || !globalValue::gameIsOver) return;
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
        if (it == kept_.end() || score > it->second.score) kept_[scene] = {score, std::move(text)};
    }
    std::optional<std::string> best(int scene) override {
        auto it = kept_.find(scene);
        if (it == kept_.end()) return std::nullopt;
        return it->second.text();
    }
    std::size_t flush() override { return 0; }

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
        s.step(r.frames[i]);
        if (globalValue::gameIsOver) {
            out.ended = true;
            out.score = *mode->score;
            out.reproduced = i + 1 == r.frames.size() && out.score == r.score;
            break;
        }
    }
    if (!out.ended) out.score = *mode->score;
    out.peak = std::max(out.score, modeState::gamePeak);
    if (summary) *summary = summaryJson(s);
    return out;
}

} // namespace app
