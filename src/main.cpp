// mervola: command line -> app.

#include "app/Options.h"
#include "engine/printable.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

namespace {

// About 190 days of play at 60 frames a second: more than any run needs, and far from where a
// frame count would overflow.
constexpr long kMaxFrames = 1'000'000'000;
// Window sides, in pixels: room for the HUD at the low end, the GPU's texture limit at the top.
constexpr int kMinWindow = 64, kMaxWindow = 16384;

// A frame count for `flag`: a whole number from 1 to kMaxFrames. An empty string on success,
// otherwise the line to print.
std::string parseFrames(const char* flag, const std::string& text, long& out) {
    long long v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec == std::errc::result_out_of_range)
        return std::string(flag) + " must be at most " + std::to_string(kMaxFrames);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::string(flag) + " expects a whole number of frames, not '" + text + "'";
    if (v < 1) return std::string(flag) + " must be 1 or more";
    if (v > kMaxFrames) return std::string(flag) + " must be at most " + std::to_string(kMaxFrames);
    out = static_cast<long>(v);
    return {};
}

} // namespace

// CLI11 throws from its set-up only on a mistake in this file; what the player types is caught.
int main(int argc, char** argv) { // NOLINT(bugprone-exception-escape)
    app::Options o;               // notes the process start for the first-frame figure
    CLI::App cli{"Mervola: cut the fruit, dodge the bombs."};
    std::string windowed, frames, atFrame;
    cli.add_flag("--headless", o.headless, "Run without a window or sound device");
    cli.add_option("--scene", o.scene, "Start in scene N (0 menu, 1 Classic, 2 Arcade, 3 Relax)");
    cli.add_option("--frames", frames, "Run N frames, then exit (1 to 1000000000)");
    cli.add_option("--seed", o.seed, "Seed of the random source");
    cli.add_option("--script", o.script,
                   "Pointer script: '<frame> down|move|up <x> <y>' or '<frame> "
                   "back|tab|enter|space' per line");
    CLI::Option* dataDir =
        cli.add_option("--data-dir", o.dataDir, "Where best scores and settings are kept");
    cli.add_option("--config", o.config, "Config file (TOML)");
    cli.add_flag("--summary", o.summary, "Print one JSON line describing the run at exit");
    cli.add_flag("--profile", o.profile, "Add frame timings to the summary");
    cli.add_option("--screenshot", o.screenshot,
                   "Write the frame given by --at-frame as PNG and exit");
    CLI::Option* atFrameOption = cli.add_option("--at-frame", atFrame, "Frame of the screenshot");
    CLI::Option* framesOption = cli.get_option("--frames");
    cli.add_option("--windowed", windowed, "Window size WxH, each 64 to 16384 (default 1280x720)");
    cli.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen (F11 or Alt+Enter toggle)");
    cli.add_flag(
        "--autoplay", o.autoplay,
        "A bot plays: from the menu every mode in turn, in a play scene Retry after Retry");
    cli.add_option("--replay", o.replay,
                   "Play a replay file (headless: check that it reaches its score)");
    std::vector<std::string> exportArgs;
    cli.add_option("--export-replay", exportArgs,
                   "Write the stored best game of MODE (classic, arcade, relax) to FILE")
        ->expected(2)
        ->type_name("MODE FILE");
    cli.add_option("--print-board", o.printBoard,
                   "Print the board of MODE (classic, arcade, relax) as one JSON line: the "
                   "online one when a server is configured and reachable, else this device's");
    cli.add_flag("--verbose", o.verbose, "Show the sound libraries' own messages too");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "mervola: %s\n", mv::printable(e.what()).c_str());
        std::fprintf(stderr, "Run with --help for the options.\n");
        return 2;
    }
    for (auto [option, flag, text, out] :
         {std::tuple{framesOption, "--frames", &frames, &o.frames},
          std::tuple{atFrameOption, "--at-frame", &atFrame, &o.atFrame}}) {
        if (option->count() == 0) continue;
        if (std::string why = parseFrames(flag, *text, *out); !why.empty()) {
            std::fprintf(stderr, "mervola: %s\n", mv::printable(why).c_str());
            return 2;
        }
    }
    // An empty path would quietly mean the default directory.
    if (dataDir->count() > 0 && o.dataDir.empty()) {
        std::fprintf(stderr, "mervola: --data-dir must not be empty\n");
        return 2;
    }
    if (!windowed.empty()) {
        int w = 0, h = 0;
        char tail = 0;
        if (std::sscanf(windowed.c_str(), "%dx%d%c", &w, &h, &tail) != 2) {
            std::fprintf(stderr, "mervola: --windowed expects WxH, e.g. 1280x720, not '%s'\n",
                         mv::printable(windowed).c_str());
            return 2;
        }
        if (w < kMinWindow || h < kMinWindow || w > kMaxWindow || h > kMaxWindow) {
            std::fprintf(stderr,
                         "mervola: --windowed width and height must each be %d to %d, not '%s'\n",
                         kMinWindow, kMaxWindow, mv::printable(windowed).c_str());
            return 2;
        }
        o.width = w;
        o.height = h;
    }
    if (exportArgs.size() == 2) {
        o.exportMode = exportArgs[0];
        o.exportFile = exportArgs[1];
    }
    return app::run(o);
}
