// The text form of a replay (see Replay.h): written by replayText, read back by parseReplay.
// A replay is outside input (a file someone sent): every field is checked before it is used.

#include "app/Replay.h"
#include "app/float_text.h"
#include "state/modes.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace app {

namespace {

constexpr std::string_view kMagic = "mervola-replay 1";
constexpr std::string_view kMagicPrefix = "mervola-replay ";
constexpr long kMaxFrames = 60L * 60 * 60 * 24; // a day of play: more than any game lasts
// The shortest frame line, "0 0 0": a count of frames above what the text can hold is damage,
// and no room is made for it.
constexpr size_t kShortestFrameLine = 6;

enum Flag : unsigned { kHeld = 1, kPressed = 2, kReleased = 4, kBack = 8 };

template <class T> bool number(std::string_view s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// The text's lines one by one, each without its line end ("\n", or "\r\n" as a file moved
// through another system may have).
class Lines {
  public:
    explicit Lines(std::string_view text) : rest_(text) {}
    bool next(std::string_view& line) {
        if (rest_.empty()) return false;
        size_t end = rest_.find('\n');
        line = rest_.substr(0, end);
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    }
    size_t left() const { return rest_.size(); }

  private:
    std::string_view rest_;
};

// "key value" with the expected key.
template <class T> bool field(Lines& in, std::string_view key, T& out) {
    std::string_view v;
    if (!in.next(v)) return false;
    if (v.substr(0, key.size()) != key || v.size() <= key.size() + 1 || v[key.size()] != ' ')
        return false;
    return number(v.substr(key.size() + 1), out);
}

// A frame's time step: as the window's loop may give one, above nothing and at most a second.
bool timeStep(std::string_view s, double& out) {
    float v = 0.0f;
    if (!readFloat(s, v) || !std::isfinite(v) || v <= 0.0f || v > 1.0f) return false;
    out = static_cast<double>(v);
    return true;
}

bool coordinate(std::string_view s, float& out) {
    // Exact round trip of what replayText wrote, in any build of the game.
    return readFloat(s, out) && out > -1e6f && out < 1e6f;
}

// "size W H", each from 64 to 16384 as a window may be.
bool screenSize(Lines& in, int& w, int& h) {
    std::string_view line;
    if (!in.next(line) || line.substr(0, 5) != "size ") return false;
    line.remove_prefix(5);
    size_t gap = line.find(' ');
    if (gap == std::string_view::npos || !number(line.substr(0, gap), w) ||
        !number(line.substr(gap + 1), h))
        return false;
    return w >= 64 && h >= 64 && w <= 16384 && h <= 16384;
}

// Why the first line is not this build's: another file altogether, or a newer replay.
std::string notAReplay(std::string_view first, bool empty) {
    if (empty) return "the file is empty, not a Mervola replay";
    int version = 0;
    if (first.substr(0, kMagicPrefix.size()) == kMagicPrefix &&
        number(first.substr(kMagicPrefix.size()), version) && version > 1)
        return "a Mervola replay of a newer format (version " + std::to_string(version) +
               ") than this build reads";
    return "not a Mervola replay (it does not begin with '" + std::string(kMagic) + "')";
}

} // namespace

std::string replayText(const Replay& r) {
    std::string out;
    out.reserve(64 + r.frames.size() * 16);
    out += kMagic;
    out += "\nscene " + std::to_string(r.scene) + "\nseed " + std::to_string(r.seed) + "\nsize " +
           std::to_string(r.width) + " " + std::to_string(r.height) + "\nscore " +
           std::to_string(r.score) + "\nframes " + std::to_string(r.frames.size()) + "\n";
    char buf[96];
    for (size_t i = 0; i < r.frames.size(); ++i) {
        const mv::InputState& f = r.frames[i];
        unsigned flags = (f.held ? kHeld : 0u) | (f.pressed ? kPressed : 0u) |
                         (f.released ? kReleased : 0u) | (f.backReleased ? kBack : 0u);
        // Short text that reads back to the same float, the same in every build.
        char* p = buf;
        p = writeFloat(p, f.pointer.x);
        *p++ = ' ';
        p = writeFloat(p, f.pointer.y);
        *p++ = ' ';
        p = std::to_chars(p, buf + 60, flags).ptr;
        if (const double step = r.step(i); step != kReplayFrameStep) {
            *p++ = ' ';
            p = writeFloat(p, static_cast<float>(step));
        }
        *p++ = '\n';
        out.append(buf, p);
    }
    return out;
}

std::optional<Replay> parseReplay(const std::string& text, std::string& error) {
    Lines in(text);
    std::string_view line;
    if (!in.next(line) || line != kMagic) {
        error = notAReplay(line, text.empty());
        return std::nullopt;
    }
    Replay r;
    long frames = 0;
    if (!field(in, "scene", r.scene) || !modeForScene(r.scene) || !field(in, "seed", r.seed) ||
        !screenSize(in, r.width, r.height) || !field(in, "score", r.score) || r.score < 0 ||
        !field(in, "frames", frames) || frames < 1 || frames > kMaxFrames) {
        error = "the replay's header is damaged";
        return std::nullopt;
    }
    if (static_cast<size_t>(frames) > in.left() / kShortestFrameLine + 1) {
        error = "the replay ends before its " + std::to_string(frames) + " frames";
        return std::nullopt;
    }
    r.frames.reserve(static_cast<size_t>(frames));
    bool stated = false; // some frame states its step
    for (long i = 0; i < frames; ++i) {
        if (!in.next(line)) {
            error = "the replay ends after " + std::to_string(i) + " of its " +
                    std::to_string(frames) + " frames";
            return std::nullopt;
        }
        size_t a = line.find(' '), b = a == std::string_view::npos ? a : line.find(' ', a + 1);
        size_t c = b == std::string_view::npos ? b : line.find(' ', b + 1);
        mv::InputState f;
        unsigned flags = 0;
        double step = kReplayFrameStep;
        if (b == std::string_view::npos || !coordinate(line.substr(0, a), f.pointer.x) ||
            !coordinate(line.substr(a + 1, b - a - 1), f.pointer.y) ||
            !number(line.substr(b + 1, c == std::string_view::npos ? c : c - b - 1), flags) ||
            flags > 15 || (c != std::string_view::npos && !timeStep(line.substr(c + 1), step))) {
            error = "frame " + std::to_string(i + 1) + " of the replay is damaged";
            return std::nullopt;
        }
        f.held = flags & kHeld;
        f.pressed = flags & kPressed;
        f.released = flags & kReleased;
        f.backReleased = flags & kBack;
        r.frames.push_back(f);
        // The steps are kept once a frame states one; the frames before it had the default.
        if (!stated && step != kReplayFrameStep) {
            stated = true;
            r.steps.reserve(static_cast<size_t>(frames));
            r.steps.assign(static_cast<size_t>(i), kReplayFrameStep);
        }
        if (stated) r.steps.push_back(step);
    }
    if (in.next(line) && !line.empty()) {
        error = "the replay has more lines than its frames";
        return std::nullopt;
    }
    return r;
}

Replay scaledTo(const Replay& r, int width, int height) {
    Replay out = r;
    out.width = width;
    out.height = height;
    if (width == r.width && height == r.height) return out;
    const float sx = static_cast<float>(width) / static_cast<float>(r.width);
    const float sy = static_cast<float>(height) / static_cast<float>(r.height);
    for (mv::InputState& f : out.frames)
        f.pointer = {f.pointer.x * sx, f.pointer.y * sy};
    return out;
}

} // namespace app
