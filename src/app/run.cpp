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

int runWindowed(const Options& o, SessionDesc desc, std::vector<mv::ScriptEvent> script) {
    using Clock = std::chrono::steady_clock;
    const auto launched = o.started;
    mv::WindowDesc wd;
    wd.width = o.width;
    wd.height = o.height;
    wd.fullscreen = o.fullscreen;
    // A screenshot run draws off screen as fast as it can.
    wd.vsync = o.screenshot.empty() && !o.profile;
    // The renderer's meshes and pictures are made while the window and its GL driver open.
    wd.onDisplayReady = mv::prefetchRendererAssets;
    // The sounds are synthesised, and then the audio device opened, while the window and the
    // renderer start: the first frame comes sooner.
    auto clipsReady = std::async(std::launch::async, [] { Session::clipBank(); });
    std::string error;
    std::unique_ptr<mv::Window> window = mv::openWindow(wd, error);
    if (!window) return fail(error + "; use --headless");
    // After the video subsystem: SDL's own start-up is not to be run twice at once.
    auto audioReady = std::async(std::launch::async, [] { return mv::makeMixerAudio(); });
    std::unique_ptr<mv::Renderer> renderer = mv::makeGlRenderer(error);
    if (!renderer) return fail(error);
    mv::Window* win = window.get();
    bool quit = false;
    desc.width = win->width();
    desc.height = win->height();
    clipsReady.wait();
    desc.audio = audioReady.get();
    desc.vibrate = [win] { win->vibrate(); };
    desc.keepAwake = [win] { win->keepAwake(); };
    desc.quit = [&quit] { quit = true; };
    std::unique_ptr<Session> session;
    try {
        session = std::make_unique<Session>(std::move(desc));
    } catch (const mv::StoreError& e) {
        return fail(e.what());
    }
    mv::World& world = session->world();
    world.profiling = o.profile;
    mv::ScriptedPointer pointer(std::move(script));
    Bot bot(o.seed);
    mv::RenderFrame frame;
    std::vector<double> drawTimes;
    double firstFrameMs = -1.0;
    auto last = Clock::now();
    // Scripted and screenshot runs step a fixed 1/60 s so that they show the same game as
    // --headless; interactive play steps real time.
    const bool fixedStep = !o.script.empty() || !o.screenshot.empty() || o.frames >= 0;
    for (long f = 1; !quit && (o.frames < 0 || f <= o.frames); ++f) {
        mv::WindowInput wi;
        win->poll(wi);
        if (wi.quit) break;
        if (win->width() != world.screenWidth() || win->height() != world.screenHeight())
            world.setScreenSize(win->width(), win->height());
        mv::InputState in;
        if (o.autoplay) {
            in = bot.next(world);
        } else if (!o.script.empty()) {
            in = pointer.frameInput(f);
        } else {
            in.pointer = {wi.pointerX, wi.pointerY};
            in.held = wi.held;
            in.pressed = wi.pressed;
            in.released = wi.released;
            in.backReleased = wi.backReleased;
        }
        // Sent to the background: a play scene pauses, as a phone game does.
        if (wi.focusLost && world.activeScene() >= 1)
            if (auto* ui = world.findObjectOfType<UIManager>()) ui->pause();
        auto now = Clock::now();
        double dt = fixedStep ? 1.0 / 60.0 : std::chrono::duration<double>(now - last).count();
        last = now;
        session->step(in, dt);
        auto drawStart = Clock::now();
        mv::gatherFrame(world, frame);
        renderer->draw(frame);
        if (!o.screenshot.empty() && f == o.atFrame) {
            std::vector<uint8_t> rgba;
            if (!renderer->readPixels(frame.width, frame.height, rgba) ||
                !mv::writePng(o.screenshot, frame.width, frame.height, rgba))
                return fail(o.screenshot + ": cannot write the screenshot");
            break;
        }
        win->swap();
        // A frame's cost: gathering, drawing and presenting it.
        drawTimes.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - drawStart).count());
        if (firstFrameMs < 0.0)
            firstFrameMs =
                std::chrono::duration<double, std::milli>(Clock::now() - launched).count();
    }
    if (o.summary) {
        std::string line = summaryJson(*session);
        if (o.profile && !drawTimes.empty()) {
            std::sort(drawTimes.begin(), drawTimes.end());
            char extra[160];
            std::snprintf(extra, sizeof extra,
                          ",\"render_ms_median\":%.3f,\"first_frame_ms\":%.1f}",
                          drawTimes[drawTimes.size() / 2], firstFrameMs);
            line.pop_back();
            line += extra;
        }
        std::printf("%s\n", line.c_str());
    }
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
