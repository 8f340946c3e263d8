// mervola: command line -> app.

#include "app/Options.h"
#include "engine/printable.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// About 190 days of play at 60 frames a second: more than any run needs, and far from where a
// frame count would overflow.
constexpr long kMaxFrames = 1'000'000'000;
// Window sides, in pixels: room for the HUD at the low end, the GPU's texture limit at the top.
constexpr int kMinWindow = 64, kMaxWindow = 16384;

// The whole of `text` as a number of type T, nothing before or after it (no sign for an
// unsigned T, no spaces). False when it is not one or does not fit.
template <class T> bool wholeNumber(const std::string& text, T& out, bool& tooLarge) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    tooLarge = ec == std::errc::result_out_of_range;
    return ec == std::errc() && ptr == end && !text.empty();
}

// Each check below is a CLI11 validator: it gets the value as typed and returns what is wrong
// with it, empty when nothing is. CLI11 names the flag in front of it.

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

const CLI::Validator kNotEmpty(
    [](const std::string& text) { return text.empty() ? std::string("must not be empty") : ""; },
    "");

const CLI::Validator kScene(
    [](const std::string& text) {
        int v = 0;
        bool tooLarge = false;
        if (wholeNumber(text, v, tooLarge) && v >= 0 && v <= 3) return std::string();
        return "must be 0 to 3 (0 menu, 1 Classic, 2 Arcade, 3 Relax), not " + quoted(text);
    },
    "0..3");

const CLI::Validator kSeed(
    [](const std::string& text) {
        uint64_t v = 0;
        bool tooLarge = false;
        if (wholeNumber(text, v, tooLarge)) return std::string();
        return "must be a whole number from 0 to " +
               std::to_string(std::numeric_limits<uint64_t>::max()) + ", not " + quoted(text);
    },
    "0..2^64-1");

const CLI::Validator kFrames(
    [](const std::string& text) {
        long long v = 0;
        bool tooLarge = false;
        if (wholeNumber(text, v, tooLarge)) {
            if (v < 1) return std::string("must be 1 or more");
            if (v > kMaxFrames) tooLarge = true;
            if (!tooLarge) return std::string();
        }
        if (tooLarge) return "must be at most " + std::to_string(kMaxFrames);
        return "expects a whole number of frames, not " + quoted(text);
    },
    "1..1000000000");

// One side of "WxH": digits only. A number too large for an int reads as INT_MAX, which is out
// of range as it should be.
bool side(const std::string& text, int& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    bool tooLarge = false;
    if (!wholeNumber(text, out, tooLarge)) out = std::numeric_limits<int>::max();
    return true;
}

// "WxH" in pixels. False when the text is not of that form.
bool windowSize(const std::string& text, int& w, int& h) {
    const size_t x = text.find('x');
    return x != std::string::npos && side(text.substr(0, x), w) && side(text.substr(x + 1), h);
}

const CLI::Validator kWindow(
    [](const std::string& text) {
        int w = 0, h = 0;
        if (!windowSize(text, w, h)) return "expects WxH, e.g. 1280x720, not " + quoted(text);
        if (w < kMinWindow || h < kMinWindow || w > kMaxWindow || h > kMaxWindow)
            return "width and height must each be " + std::to_string(kMinWindow) + " to " +
                   std::to_string(kMaxWindow) + ", not " + quoted(text);
        return std::string();
    },
    "");

const CLI::Validator kPeriod(
    [](const std::string& text) {
        if (text == "all" || text == "week" || text == "day") return std::string();
        return "must be all, week or day, not " + quoted(text);
    },
    "all|week|day");

const CLI::Validator kModeAndFile(
    [](const std::string& text) {
        return text.empty() ? std::string("expects MODE FILE, neither of them empty") : "";
    },
    "");

// CLI11 words a failed check "--flag: what is wrong"; the game's lines read "--flag what is
// wrong", as its own messages do.
std::string oneLine(const CLI::ParseError& e) {
    std::string line = e.what();
    if (dynamic_cast<const CLI::ValidationError*>(&e) && line.rfind("--", 0) == 0)
        if (size_t at = line.find(": "); at != std::string::npos) line.replace(at, 2, " ");
    return line;
}

} // namespace

// CLI11 throws from its set-up only on a mistake in this file; what the player types is caught.
int main(int argc, char** argv) { // NOLINT(bugprone-exception-escape)
    app::Options o;               // notes the process start for the first-frame figure
    CLI::App cli{"Mervola: cut the fruit, dodge the bombs."};
    std::string windowed;
    cli.add_flag("--headless", o.headless, "Run without a window or sound device");
    cli.add_option("--scene", o.scene, "Start in scene N (0 menu, 1 Classic, 2 Arcade, 3 Relax)")
        ->check(kScene);
    cli.add_option("--frames", o.frames, "Run N frames, then exit (1 to 1000000000)")
        ->check(kFrames);
    cli.add_option("--seed", o.seed, "Seed of the random source (0 to 2^64-1)")->check(kSeed);
    cli.add_option("--script", o.script,
                   "Pointer script: '<frame> down|move|up <x> <y>' or '<frame> "
                   "back|tab|enter|space' per line")
        ->check(kNotEmpty)
        ->type_name("FILE");
    // An empty path would quietly mean the default directory.
    cli.add_option("--data-dir", o.dataDir, "Where best scores and settings are kept")
        ->check(kNotEmpty)
        ->type_name("DIR");
    cli.add_option("--config", o.config, "Config file (TOML)")->check(kNotEmpty)->type_name("FILE");
    cli.add_flag("--summary", o.summary, "Print one JSON line describing the run at exit");
    cli.add_flag("--profile", o.profile, "Add frame timings to the summary");
    cli.add_option("--screenshot", o.screenshot,
                   "Write the frame given by --at-frame as PNG and exit")
        ->check(kNotEmpty)
        ->type_name("FILE");
    cli.add_option("--at-frame", o.atFrame, "Frame of the screenshot")->check(kFrames);
    cli.add_option("--windowed", windowed, "Window size WxH, each 64 to 16384 (default 1280x720)")
        ->check(kWindow)
        ->type_name("WxH");
    cli.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen (F11 or Alt+Enter toggle)");
    cli.add_flag(
        "--autoplay", o.autoplay,
        "A bot plays: from the menu every mode in turn, in a play scene Retry after Retry");
    cli.add_option("--replay", o.replay,
                   "Play a replay file (headless: check that it reaches its score)")
        ->check(kNotEmpty)
        ->type_name("FILE");
    std::vector<std::string> exportArgs;
    cli.add_option("--export-replay", exportArgs,
                   "Write the stored best game of MODE (classic, arcade, relax) to FILE")
        ->expected(2)
        ->type_name("MODE FILE")
        ->check(kModeAndFile);
    CLI::Option* printBoard =
        cli.add_option("--print-board", o.printBoard,
                       "Print the board of MODE (classic, arcade, relax) as one JSON line: the "
                       "online one when a server is configured and reachable, else this device's")
            ->type_name("MODE");
    cli.add_option("--period", o.printPeriod,
                   "The period of --print-board's online board: all (the default), week or day")
        ->check(kPeriod)
        ->needs(printBoard)
        ->type_name("PERIOD");
    cli.add_flag("--verbose", o.verbose, "Show the sound libraries' own messages too");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::string line = oneLine(e);
        if (!dynamic_cast<const CLI::ValidationError*>(&e)) line += " (--help lists the options)";
        std::fprintf(stderr, "mervola: %s\n", mv::printable(line).c_str());
        return 2;
    }
    if (!windowed.empty()) windowSize(windowed, o.width, o.height); // checked above
    if (exportArgs.size() == 2) {
        o.exportMode = exportArgs[0];
        o.exportFile = exportArgs[1];
    }
    return app::run(o);
}
