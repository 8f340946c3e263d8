// mervola: command line -> app.

#include "app/Options.h"

#include <CLI/CLI.hpp>
#include <cstdio>

// CLI11 throws from its set-up only on a mistake in this file; what the player types is caught.
int main(int argc, char** argv) { // NOLINT(bugprone-exception-escape)
    app::Options o;               // notes the process start for the first-frame figure
    CLI::App cli{"Mervola: cut the fruit, dodge the bombs."};
    std::string windowed;
    cli.add_flag("--headless", o.headless, "Run without a window or sound device");
    cli.add_option("--scene", o.scene, "Start in scene N (0 menu, 1 Classic, 2 Arcade, 3 Relax)");
    cli.add_option("--frames", o.frames, "Run N frames, then exit")->check(CLI::NonNegativeNumber);
    cli.add_option("--seed", o.seed, "Seed of the random source");
    cli.add_option("--script", o.script,
                   "Pointer script: '<frame> down|move|up <x> <y>' or '<frame> back' per line");
    cli.add_option("--data-dir", o.dataDir, "Where best scores and settings are kept");
    cli.add_option("--config", o.config, "Config file (TOML)");
    cli.add_flag("--summary", o.summary, "Print one JSON line describing the run at exit");
    cli.add_flag("--profile", o.profile, "Add frame timings to the summary");
    cli.add_option("--screenshot", o.screenshot,
                   "Write the frame given by --at-frame as PNG and exit");
    cli.add_option("--at-frame", o.atFrame, "Frame of the screenshot")->check(CLI::PositiveNumber);
    cli.add_option("--windowed", windowed, "Window size WxH (default 1280x720)");
    cli.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen (F11 or Alt+Enter toggle)");
    cli.add_flag("--autoplay", o.autoplay, "A bot plays, and presses Retry after each game");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "mervola: %s\n", e.what());
        std::fprintf(stderr, "Run with --help for the options.\n");
        return 2;
    }
    if (!windowed.empty()) {
        int w = 0, h = 0;
        char tail = 0;
        if (std::sscanf(windowed.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 64 || h < 64 ||
            w > 16384 || h > 16384) {
            std::fprintf(stderr, "mervola: --windowed expects WxH, e.g. 1280x720, not '%s'\n",
                         windowed.c_str());
            return 2;
        }
        o.width = w;
        o.height = h;
    }
    return app::run(o);
}
