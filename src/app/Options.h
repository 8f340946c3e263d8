#pragma once
// The command line, parsed.

#include <chrono>
#include <cstdint>
#include <string>

namespace app {

struct Options {
    bool headless = false;
    int scene = -1;   // -1: the menu
    long frames = -1; // -1: until the window closes (windowed); required headless
    uint64_t seed = 1;
    std::string script; // pointer script file
    std::string dataDir;
    std::string config;
    bool summary = false;
    bool profile = false; // adds frame timings to the summary (not deterministic)
    std::string screenshot;
    long atFrame = -1;
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool autoplay = false;
    std::string replay;              // a replay file to play (headless: check) instead of a game
    std::string exportMode;          // --export-replay: "classic", "arcade" or "relax" ...
    std::string exportFile;          // ... and the file to write its stored best game to
    std::string printBoard;          // --print-board: "classic", "arcade" or "relax"
    std::string printPeriod = "all"; // --period: the online board's "all", "week" or "day"
    bool verbose = false;            // passes the sound libraries' own messages on to stderr
    std::chrono::steady_clock::time_point started =
        std::chrono::steady_clock::now(); // process start
};

// Exit codes: 0 ok, 2 bad input (flags, script, config, data directory, no display).
int run(const Options& options);

} // namespace app
