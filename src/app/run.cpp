#include "app/Bot.h"
#include "app/Options.h"
#include "app/Session.h"
#include "art/assets.h"
#include "backends/gl/gl_renderer.h"
#include "backends/sdl/mixer_audio.h"
#include "backends/sdl/sdl_window.h"
#include "engine/frame_builder.h"
#include "engine/printable.h"
#include "engine/renderer.h"
#include "engine/window.h"
#include "screens/UIManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

namespace app {

namespace {

int fail(const std::string& message) {
    // Paths and parser messages quote outside text: nothing of it may drive the terminal.
    std::fprintf(stderr, "mervola: %s\n", mv::printable(message).c_str());
    return 2;
}

std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (std::filesystem::path(xdg) / "mervola").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (std::filesystem::path(home) / ".local" / "share" / "mervola").string();
    return "mervola-data";
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

int runHeadless(const Options& o, SessionDesc desc, std::vector<mv::ScriptEvent> script) {
    if (o.frames < 0) return fail("--headless needs --frames N");
    std::unique_ptr<Session> session;
    try {
        session = std::make_unique<Session>(std::move(desc));
    } catch (const mv::StoreError& e) {
        return fail(e.what());
    }
    session->world().profiling = o.profile;
    mv::ScriptedPointer pointer(std::move(script));
    Bot bot(o.seed);
    for (long f = 1; f <= o.frames; ++f)
        session->step(o.autoplay ? bot.next(session->world()) : pointer.frameInput(f));
    if (o.summary) std::printf("%s\n", summaryJson(*session).c_str());
    return 0;
}

// What a windowed run holds, made in start-up order and dropped in reverse.
struct WindowedGame {
    std::unique_ptr<mv::Window> window;
    std::unique_ptr<mv::Renderer> renderer;
    std::unique_ptr<Session> session;
    bool quit = false; // the game asked to quit (the menu's quit button)
};

// Frame timings for --profile: a frame's cost (gathering, drawing and presenting it) and the
// time from the process start to the first frame on screen.
struct FrameTimes {
    std::vector<double> drawMs;
    double firstFrameMs = -1.0;
};

// Start-up. The window opens while no other thread runs: SDL's video start-up can make libdbus
// fork (when no session bus runs), and a child forked while another thread holds a lock, such
// as the allocator's, hangs for good. Once it is open, the renderer's pictures and meshes, the
// sounds and the audio device are made on worker threads while the renderer warms up.
// Returns 0, or the exit code of a failure.
int startWindowed(const Options& o, SessionDesc desc, WindowedGame& g) {
    mv::WindowDesc wd;
    wd.width = o.width;
    wd.height = o.height;
    wd.fullscreen = o.fullscreen;
    // A screenshot run draws off screen as fast as it can.
    wd.vsync = o.screenshot.empty() && !o.profile;
    std::string error;
    g.window = mv::openWindow(wd, error);
    if (!g.window) return fail(error + "; use --headless");
    mv::prefetchRendererAssets();
    auto clipsReady = std::async(std::launch::async, [] { Session::clipBank(); });
    // After the video subsystem: SDL's own start-up is not to be run twice at once.
    auto audioReady =
        std::async(std::launch::async, [v = o.verbose] { return mv::makeMixerAudio(v); });
    g.renderer = mv::makeGlRenderer(error);
    if (!g.renderer) return fail(error);
    mv::Window* win = g.window.get();
    desc.width = win->width();
    desc.height = win->height();
    clipsReady.wait();
    desc.audio = audioReady.get();
    desc.vibrate = [win] { win->vibrate(); };
    desc.keepAwake = [win] { win->keepAwake(); };
    desc.quit = [&g] { g.quit = true; };
    try {
        g.session = std::make_unique<Session>(std::move(desc));
    } catch (const mv::StoreError& e) {
        return fail(e.what());
    }
    g.session->world().profiling = o.profile;
    return 0;
}

// The input of one frame: the bot's, the script's or the player's.
mv::InputState frameInput(const Options& o, const mv::WindowInput& wi, mv::World& world, Bot& bot,
                          mv::ScriptedPointer& pointer, long f) {
    if (o.autoplay) return bot.next(world);
    if (!o.script.empty()) return pointer.frameInput(f);
    mv::InputState in;
    in.pointer = {wi.pointerX, wi.pointerY};
    in.held = wi.held;
    in.pressed = wi.pressed;
    in.released = wi.released;
    in.backReleased = wi.backReleased;
    return in;
}

// Writes the frame just drawn as a PNG. Returns 0, or the exit code of a failure.
int writeScreenshot(const Options& o, mv::Renderer& renderer, const mv::RenderFrame& frame) {
    std::vector<uint8_t> rgba;
    if (!renderer.readPixels(frame.width, frame.height, rgba) ||
        !mv::writePng(o.screenshot, frame.width, frame.height, rgba))
        return fail(o.screenshot + ": cannot write the screenshot");
    return 0;
}

// The frame loop, until the window closes, the game quits, the frame count is reached or the
// screenshot is taken. Returns 0, or the exit code of a failure.
int playWindowed(const Options& o, WindowedGame& g, std::vector<mv::ScriptEvent> script,
                 FrameTimes& times) {
    using Clock = std::chrono::steady_clock;
    mv::Window& win = *g.window;
    mv::World& world = g.session->world();
    mv::ScriptedPointer pointer(std::move(script));
    Bot bot(o.seed);
    mv::RenderFrame frame;
    auto last = Clock::now();
    // Scripted and screenshot runs step a fixed 1/60 s so that they show the same game as
    // --headless; interactive play steps real time.
    const bool fixedStep = !o.script.empty() || !o.screenshot.empty() || o.frames >= 0;
    for (long f = 1; !g.quit && (o.frames < 0 || f <= o.frames); ++f) {
        mv::WindowInput wi;
        win.poll(wi);
        if (wi.quit) break;
        if (win.width() != world.screenWidth() || win.height() != world.screenHeight())
            world.setScreenSize(win.width(), win.height());
        mv::InputState in = frameInput(o, wi, world, bot, pointer, f);
        // Sent to the background: a play scene pauses, as a phone game does.
        if (wi.focusLost && world.activeScene() >= 1)
            if (auto* ui = world.findObjectOfType<UIManager>()) ui->pause();
        auto now = Clock::now();
        double dt = fixedStep ? 1.0 / 60.0 : std::chrono::duration<double>(now - last).count();
        last = now;
        g.session->step(in, dt);
        auto drawStart = Clock::now();
        mv::gatherFrame(world, frame);
        g.renderer->draw(frame);
        if (!o.screenshot.empty() && f == o.atFrame) return writeScreenshot(o, *g.renderer, frame);
        win.swap();
        times.drawMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - drawStart).count());
        if (times.firstFrameMs < 0.0)
            times.firstFrameMs =
                std::chrono::duration<double, std::milli>(Clock::now() - o.started).count();
    }
    return 0;
}

// The summary line, with the median frame cost and the first frame's time under --profile.
std::string windowedSummary(const Options& o, Session& session, FrameTimes& times) {
    std::string line = summaryJson(session);
    if (!o.profile || times.drawMs.empty()) return line;
    std::sort(times.drawMs.begin(), times.drawMs.end());
    char extra[160];
    std::snprintf(extra, sizeof extra, ",\"render_ms_median\":%.3f,\"first_frame_ms\":%.1f}",
                  times.drawMs[times.drawMs.size() / 2], times.firstFrameMs);
    line.pop_back();
    return line + extra;
}

int runWindowed(const Options& o, SessionDesc desc, std::vector<mv::ScriptEvent> script) {
    WindowedGame g;
    if (int code = startWindowed(o, std::move(desc), g)) return code;
    FrameTimes times;
    if (int code = playWindowed(o, g, std::move(script), times)) return code;
    if (o.summary) std::printf("%s\n", windowedSummary(o, *g.session, times).c_str());
    return 0;
}

} // namespace

int run(const Options& o) {
    if (o.scene != -1 && (o.scene < 0 || o.scene > 3))
        return fail("--scene must be 0 to 3 (0 menu, 1 Classic, 2 Arcade, 3 Relax), not " +
                    std::to_string(o.scene));
    std::vector<mv::ScriptEvent> script;
    if (!o.script.empty()) {
        std::string text;
        std::error_code ec;
        if (std::filesystem::is_directory(o.script, ec))
            return fail(o.script + ": is a directory, not a script");
        if (!readFile(o.script, text)) return fail(o.script + ": cannot read the script");
        try {
            script = mv::parsePointerScript(text, o.script);
        } catch (const mv::ScriptError& e) {
            return fail(e.what());
        }
    }
    SessionDesc desc;
    if (!o.config.empty()) {
        try {
            desc.config = mv::loadConfig(o.config);
        } catch (const mv::ConfigError& e) {
            return fail(e.what());
        }
    }
    desc.seed = o.seed;
    desc.width = o.width;
    desc.height = o.height;
    desc.dataDir = o.dataDir.empty() ? defaultDataDir() : o.dataDir;
    if (o.headless) {
        desc.scene = o.scene == -1 ? 1 : o.scene;
        return runHeadless(o, std::move(desc), std::move(script));
    }
    desc.scene = o.scene == -1 ? 0 : o.scene;
    if (!o.screenshot.empty() && o.atFrame < 1) return fail("--screenshot needs --at-frame N");
    return runWindowed(o, std::move(desc), std::move(script));
}

} // namespace app
