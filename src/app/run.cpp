#include "app/Bot.h"
#include "app/Options.h"
#include "app/Replay.h"
#include "app/Session.h"
#include "app/input_file.h"
#include "app/web_page.h"
#include "art/assets.h"
#include "backends/gl/gl_renderer.h"
#include "backends/sdl/mixer_audio.h"
#include "backends/sdl/sdl_platform.h"
#include "backends/sdl/sdl_window.h"
#include "backends/sqlite/replay_store.h"
#include "content/play_ui.h"
#include "content/services_screens.h"
#include "content/ui_kit.h"
#include "engine/frame_builder.h"
#include "engine/printable.h"
#include "engine/renderer.h"
#include "engine/threads.h"
#include "engine/window.h"
#include "screens/UIManager.h"
#include "state/globalValue.h"
#include "state/modes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <utility>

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
    Bot bot(o.seed, o.scene <= 0); // from the menu: every mode in turn
    for (long f = 1; f <= o.frames; ++f)
        session->step(o.autoplay ? bot.next(session->world()) : pointer.frameInput(f));
    if (o.summary) {
        nlohmann::ordered_json line = summary(*session);
        if (o.profile) addProfile(line, session->world());
        std::printf("%s\n", jsonLine(line).c_str());
    }
    return 0;
}

// The sound device of a windowed run, opened once the first frame is on screen: opening it
// (ALSA reads the whole of its configuration; a browser makes its AudioContext) would cost the
// first frame a tenth of its time, and the first frame plays nothing. Until then it is silent;
// nothing asks it to play, as the game's clips are given to it after the device opens.
class LateAudio final : public mv::AudioBackend {
  public:
    void open(std::unique_ptr<mv::AudioBackend> device) { device_ = std::move(device); }
    bool available() const override { return device_ && device_->available(); }
    mv::ClipHandle addClip(const mv::ClipData& clip) override {
        return device_ ? device_->addClip(clip) : -1;
    }
    mv::VoiceHandle play(mv::ClipHandle clip, float volume, bool loop) override {
        return device_ ? device_->play(clip, volume, loop) : -1;
    }
    mv::VoiceHandle playPanned(mv::ClipHandle clip, float volume, bool loop, float pan) override {
        return device_ ? device_->playPanned(clip, volume, loop, pan) : -1;
    }
    void setVolume(mv::VoiceHandle voice, float volume) override {
        if (device_) device_->setVolume(voice, volume);
    }
    void setPan(mv::VoiceHandle voice, float pan) override {
        if (device_) device_->setPan(voice, pan);
    }
    void pause(mv::VoiceHandle voice) override {
        if (device_) device_->pause(voice);
    }
    void resume(mv::VoiceHandle voice) override {
        if (device_) device_->resume(voice);
    }
    void stop(mv::VoiceHandle voice) override {
        if (device_) device_->stop(voice);
    }
    void update(double realtime) override {
        if (device_) device_->update(realtime);
    }
    const std::vector<mv::PlayRecord>* records() const override {
        return device_ ? device_->records() : nullptr;
    }
    bool isPlaying(mv::VoiceHandle voice) const override {
        return device_ && device_->isPlaying(voice);
    }
    float voiceVolume(mv::VoiceHandle voice) const override {
        return device_ ? device_->voiceVolume(voice) : 0.0f;
    }

  private:
    std::unique_ptr<mv::AudioBackend> device_;
};

// What is made once the first frame shows: the sound device (for a LateAudio) and the sound
// bank, with the bank's time in ms.
struct AfterFirstFrame {
    std::unique_ptr<mv::AudioBackend> device;
    double bankMs = 0.0;
};

// What a windowed run holds, made in start-up order and dropped in reverse.
struct WindowedGame {
    std::unique_ptr<mv::Window> window;
    std::unique_ptr<mv::Renderer> renderer;
    std::unique_ptr<Session> session;
    bool quit = false; // the game asked to quit (the menu's quit button)
    // What a new session of this run is made from (after watching a replay).
    std::string dataDir;
    mv::Config config;
    uint64_t seed = 1;
    std::optional<int> watch; // the leaderboard screen asked to watch this mode's best game
    std::optional<std::string> watchText; // ... given as this replay (an online board's game)
    // The session's sound device while it waits to be opened (null once another session
    // replaced the first), owned by the session.
    LateAudio* lateAudio = nullptr;
    // The sound device, the atlas's play pictures and the sound bank, made on a worker thread
    // once the first frame shows.
    std::future<AfterFirstFrame> clips;
};

// The window's services for a session of the run; a session made while the window is still
// being opened finds it there by the time its frames ask.
void lendWindow(WindowedGame& g, SessionDesc& desc) {
    desc.vibrate = [&g] {
        if (g.window) g.window->vibrate();
    };
    desc.keepAwake = [&g] {
        if (g.window) g.window->keepAwake();
    };
    if (mv::platform::programCanQuit()) desc.quit = [&g] { g.quit = true; };
}

using Clock = std::chrono::steady_clock;

// The start-up of a windowed run for --profile. `steps` are the main thread's steps in order,
// each ending where the next begins, from the process start to the first frame on screen; so
// they add up to the first frame's time. `threads` are the steps run beside them on worker
// threads, which count only where the main thread waits for them.
struct Startup {
    struct Step {
        const char* name;
        Clock::time_point end;
    };
    std::vector<Step> steps;
    std::vector<std::pair<const char*, double>> threads; // name, milliseconds
    void mark(const char* name, Clock::time_point end = Clock::now()) {
        steps.push_back({name, end});
    }
};

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Frame timings for --profile: a frame's cost (gathering, drawing and presenting it) and the
// time from the process start to the first frame on screen.
struct FrameTimes {
    std::vector<double> drawMs;
    mv::RenderPassTimes passes; // each pass of each frame, when the renderer times them
    double firstFrameMs = -1.0;
    double soundsMs = -1.0;      // the sound bank's making, on its worker thread
    double soundsReadyMs = -1.0; // from the process start until the session had its clips
    Startup startup;
};

// How the session is made at start-up: on a worker thread beside the window and the renderer,
// or, in the browser, on this thread once the window is open. There each of the session's
// calls to the file system (its stores open) would be handed from the worker to this thread,
// which meanwhile only spins waiting for it.
#ifdef __EMSCRIPTEN__
constexpr std::launch kSessionLaunch = std::launch::deferred;
#else
constexpr std::launch kSessionLaunch = std::launch::async;
#endif

// How much lower the priority of the threads that make the renderer's assets is (a nice value).
constexpr int kAssetsNice = 10;

// Start-up. SDL's first subsystem start can make libdbus fork (when no session bus runs), and a
// child forked while another thread holds a lock, such as the allocator's, hangs for good; so
// no thread starts before it (see mv::WindowStartup). Once it is behind, the renderer's pictures
// and meshes are made on worker threads while SDL opens the display; once the
// video subsystem is up, the audio device opens on another while the window and its context
// are made. Then the session (its stores, its first scene, the strings of its first frame) is
// made on a worker thread too, while this thread, which owns the GL context, makes the renderer.
// Returns 0, or the exit code of a failure.
int startWindowed(const Options& o, SessionDesc desc, WindowedGame& g, Startup& startup,
                  [[maybe_unused]] mv::RenderPassTimes* passTimes = nullptr) {
    startup.mark("cli");
    mv::WindowDesc wd;
    wd.width = o.width;
    wd.height = o.height;
    wd.fullscreen = o.fullscreen;
    // A screenshot run draws off screen as fast as it can.
    wd.vsync = o.screenshot.empty() && !o.profile;
    std::string error;
    double audioMs = 0.0, sessionMs = 0.0, textMs = 0.0;
    std::future<std::unique_ptr<mv::AudioBackend>> audioReady;
    // The sound device opens after the first frame, where the work after it runs: on a worker
    // thread on the desktop, on the page's own thread (where its sound has to live) in a browser
    // build without threads. One with threads opens it with the video, on the page's thread.
    // The browser's sound is held until the first gesture anyway, and making its AudioContext
    // costs the first frame a tenth of its time.
    std::unique_ptr<LateAudio> late;
    if (mv::platform::audioOnAnyThread() || !mv::kHasThreads) {
        late = std::make_unique<LateAudio>();
        g.lateAudio = late.get();
    }
    // The session, and the strings its first frame shows rendered ahead: text is the largest
    // part of drawing a menu's first frame. Made beside the window at the size asked for (the
    // frames adopt the window's own size if it differs), or after it when full screen.
    mv::PreparedText text;
    std::future<std::unique_ptr<Session>> sessionReady;
    lendWindow(g, desc); // called from the game's frames only, all on this thread
    g.dataDir = desc.dataDir;
    g.config = desc.config;
    g.seed = desc.seed;
    auto makeSession = [&] {
        sessionReady = std::async(kSessionLaunch, [&, d = std::move(desc)]() mutable {
            // The first frame plays no sound: the clips are given to the session when made.
            d.clipsLater = true;
            // Made beside the window's start at the assets' lower priority (its text threads
            // inherit it): the window's start is the way to the first frame, and the session is
            // wanted only after it.
            if (kSessionLaunch == std::launch::async) setpriority(PRIO_PROCESS, 0, kAssetsNice);
            d.audio = late ? std::unique_ptr<mv::AudioBackend>(std::move(late)) : audioReady.get();
            auto t0 = Clock::now();
            auto session = std::make_unique<Session>(std::move(d));
            auto t1 = Clock::now();
            mv::RenderFrame first;
            mv::gatherFrame(session->world(), first);
            text = mv::prepareText(first);
            sessionMs = msBetween(t0, t1);
            textMs = msBetween(t1, Clock::now());
            return session;
        });
    };
    mv::WindowStartup ws;
    std::future<void> assetsStarted;
    ws.eventsReady = [&] {
        // The pictures and meshes are wanted only once the shaders are built. Made at a lower
        // priority (the threads that make them inherit it), they leave the cores to this thread
        // and to the display server when the machine is busy.
        assetsStarted = mv::runBeside([] {
            setpriority(PRIO_PROCESS, 0, kAssetsNice); // Linux: this thread only
            mv::prefetchRendererAssets();
        });
    };
    ws.videoReady = [&] {
        auto openAudio = [v = o.verbose, &audioMs] {
            auto t0 = Clock::now();
            auto audio = mv::makeMixerAudio(v);
            audioMs = msBetween(t0, Clock::now());
            return audio;
        };
        if (!late) {
            std::promise<std::unique_ptr<mv::AudioBackend>> opened;
            opened.set_value(openAudio());
            audioReady = opened.get_future();
        }
        if (!o.fullscreen) makeSession();
    };
    g.window = mv::openWindow(wd, error, &ws);
    if (assetsStarted.valid()) assetsStarted.wait(); // before the renderer asks for them
    if (!g.window) return fail(error + "; use --headless");
    startup.mark("events", ws.events);
    startup.mark("video", ws.video);
    startup.mark("window", ws.window);
    startup.mark("context", ws.context);

    if (!sessionReady.valid()) {
        desc.width = g.window->width();
        desc.height = g.window->height();
        makeSession();
    }

    // Made here, on this thread, when it is not made beside (the browser).
    if (kSessionLaunch == std::launch::deferred) sessionReady.wait();
    mv::RendererStartup rs;
    mv::RendererDesc rd;
    rd.startup = &rs;
    // Without threads to make the meshes beside it, the first frame makes only those it draws.
    rd.meshesAsDrawn = !mv::kHasThreads;
#ifdef __EMSCRIPTEN__
    // The page's ?profile=passes: the renderer times its passes apart.
    if (const char* p = std::getenv("MERVOLA_PROFILE_PASSES"); o.profile && p && *p == '1')
        rd.passTimes = passTimes;
#endif
    g.renderer = mv::makeGlRenderer(rd, error);
    if (!g.renderer) return fail(error);
    startup.mark("fonts", rs.fonts);
    startup.mark("shaders", rs.shaders);
    startup.mark("assets", rs.assets);
    startup.mark("upload", rs.upload);
    try {
        g.session = sessionReady.get();
    } catch (const mv::StoreError& e) {
        return fail(e.what());
    }
    g.session->world().profiling = o.profile;
    mv::adoptText(*g.renderer, text);
    startup.mark("session");
    startup.threads = {{"gl_ahead", ws.glAheadMs}};
    if (!g.lateAudio) startup.threads.emplace_back("audio_device", audioMs);
    startup.threads.emplace_back("session", sessionMs);
    startup.threads.emplace_back("text", textMs);
    return 0;
}

// The input of one frame: the bot's, the script's or the player's.
mv::InputState frameInput(const Options& o, const mv::WindowInput& wi, mv::World& world, Bot& bot,
                          mv::ScriptedPointer& pointer, long f, const Replay* replay) {
    if (replay) {
        // The recorded game, then the pointer left where it was.
        size_t i = static_cast<size_t>(f - 1);
        mv::InputState in;
        if (i < replay->frames.size()) return replay->frames[i];
        if (!replay->frames.empty()) in.pointer = replay->frames.back().pointer;
        return in;
    }
    if (o.autoplay) return bot.next(world);
    if (!o.script.empty()) return pointer.frameInput(f);
    mv::InputState in;
    in.pointer = {wi.pointerX, wi.pointerY};
    in.held = wi.held;
    in.pressed = wi.pressed;
    in.released = wi.released;
    in.backReleased = wi.backReleased;
    in.tabPressed = wi.tabPressed;
    in.shiftHeld = wi.shiftHeld;
    in.enterPressed = wi.enterPressed;
    in.spacePressed = wi.spacePressed;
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

void showReplayNote(mv::World& w, int scene, const std::string& why);

// A new session for the window; null (with the reason on stderr) when the store cannot be used.
std::unique_ptr<Session> openSession(WindowedGame& g, SessionDesc desc) {
    desc.audio = mv::makeMixerAudio();
    lendWindow(g, desc);
    try {
        return std::make_unique<Session>(std::move(desc));
    } catch (const mv::StoreError& e) {
        fail(e.what());
        return nullptr;
    }
}

constexpr const char* kOtherBuild = "It was recorded by another build of the game.";

// The note for a replay that plays back on the screen it was recorded on and not on this one: a
// game played on a screen of another shape may go another way (the blade's pixels fall
// elsewhere).
std::string onlyOnItsScreen(const Replay& recorded) {
    const std::string size = std::to_string(recorded.width) + "x" + std::to_string(recorded.height);
    return "It plays back on a " + size + " screen only (--windowed " + size + ").";
}

// Why a replay that did not play back on this screen is not shown.
std::string notShownBecause(const Replay& recorded) {
    return verifyReplay(recorded).reproduced ? onlyOnItsScreen(recorded) : kOtherBuild;
}

// The Watch button of the leaderboard screen: the menu's session makes way for the mode's best
// game, played in the window until a click or the back key, then the menu opens again. The
// switches of the run are kept across.
// Returns -1, or (a screenshot run) the exit code once frame `f` reaches --at-frame.
int watchReplay(const Options& o, WindowedGame& g, int scene, long& f) {
    g.watch.reset();
    std::optional<std::string> text =
        g.watchText ? std::move(g.watchText) : g.session->replays().best(scene);
    g.watchText.reset();
    std::string why;
    std::optional<Replay> r = text ? parseReplay(*text, why) : std::nullopt;
    const bool music = globalValue::isMusic, vibrate = globalValue::isVibrate;
    g.session.reset();
    g.lateAudio = nullptr; // the new session opens a device of its own
    // Played through unseen first, on the window's screen: it is shown only when it reaches its
    // own score here.
    std::optional<Replay> recorded = r;
    if (r) r = scaledTo(*r, g.window->width(), g.window->height());
    const bool plays = r && verifyReplay(*r).reproduced;
    const std::string note = recorded && !plays ? notShownBecause(*recorded) : kOtherBuild;
    SessionDesc d;
    d.seed = g.seed;
    d.config = g.config;
    d.config.adsEnabled = false;
    d.width = g.window->width();
    d.height = g.window->height();
    if (plays) {
        d.scene = r->scene;
        d.gameSeed = r->seed;
    } else {
        d.scene = 0;
    }
    g.session = openSession(g, std::move(d));
    if (!g.session) return 2;
    globalValue::isMusic = music;
    globalValue::isVibrate = vibrate;
    mv::World& w = g.session->world();
    if (plays)
        content::showReplayTag(w);
    else
        showReplayNote(w, scene, note);
    mv::RenderFrame frame;
    for (size_t i = 0;; ++i) {
        ++f;
        mv::WindowInput wi;
        g.window->poll(wi);
        if (wi.quit) {
            g.quit = true;
            break;
        }
        if (wi.pressed || wi.backReleased) break;
        mv::InputState in;
        if (plays && i < r->frames.size())
            in = r->frames[i];
        else if (plays && !r->frames.empty())
            in.pointer = r->frames.back().pointer;
        if (!plays &&
            (w.screenWidth() != g.window->width() || w.screenHeight() != g.window->height()))
            w.setScreenSize(g.window->width(), g.window->height());
        g.session->step(in, 1.0 / 60.0);
        mv::gatherFrame(w, frame);
        g.renderer->draw(frame);
        if (!o.screenshot.empty() && f == o.atFrame) return writeScreenshot(o, *g.renderer, frame);
        g.window->swap();
    }
    g.session.reset();
    SessionDesc menu;
    menu.seed = g.seed;
    menu.config = g.config;
    menu.dataDir = g.dataDir;
    menu.width = g.window->width();
    menu.height = g.window->height();
    menu.scene = 0;
    g.session = openSession(g, std::move(menu));
    globalValue::isMusic = music;
    globalValue::isVibrate = vibrate;
    return g.session ? -1 : 2;
}

// The frame loop, until the window closes, the game quits, the frame count is reached or the
// screenshot is taken. Returns 0, or the exit code of a failure.
int playWindowed(const Options& o, WindowedGame& g, std::vector<mv::ScriptEvent> script,
                 FrameTimes& times, const Replay* replay = nullptr, bool watching = false) {
    mv::Window& win = *g.window;
    mv::World* live = &g.session->world();
    mv::ScriptedPointer pointer(std::move(script));
    Bot bot(o.seed, o.scene <= 0); // from the menu: every mode in turn
    mv::RenderFrame frame;
    // Without threads, the work after the first frame is a frame's each: the rest of the atlas,
    // the meshes, the sound device, then the sound bank.
    bool restOfAtlasMade = false;
    bool meshesMade = false;
    bool deviceOpened = false;
    auto last = Clock::now();
    // Scripted and screenshot runs step a fixed 1/60 s so that they show the same game as
    // --headless; interactive play steps real time.
    const bool fixedStep =
        !o.script.empty() || !o.screenshot.empty() || o.frames >= 0 || replay != nullptr;
    for (long f = 1; !g.quit && (o.frames < 0 || f <= o.frames); ++f) {
        mv::WindowInput wi;
        win.poll(wi);
        if (wi.quit) break;
        // A click or the back key leaves a replay, or the note that it cannot be shown.
        if (watching && (wi.pressed || wi.backReleased)) break;
        // A replay keeps the screen it was recorded on: its pointer positions are its pixels.
        if (!replay && (win.width() != live->screenWidth() || win.height() != live->screenHeight()))
            live->setScreenSize(win.width(), win.height());
        mv::InputState in = frameInput(o, wi, *live, bot, pointer, f, replay);
        // Sent to the background: a play scene pauses, as a phone game does.
        if (wi.focusLost && live->activeScene() >= 1)
            if (auto* ui = live->findObjectOfType<UIManager>()) ui->pause();
        auto now = Clock::now();
        // Real time is stepped in floats: a game's replay keeps each step as a float, and so
        // plays back the same steps. A replay shown steps as it was recorded.
        double dt = 1.0 / 60.0;
        if (replay && static_cast<size_t>(f - 1) < replay->frames.size())
            dt = replay->step(static_cast<size_t>(f - 1));
        else if (!fixedStep)
            dt = static_cast<float>(std::chrono::duration<double>(now - last).count());
        last = now;
        g.session->step(in, dt);
        auto drawStart = Clock::now();
        if (times.firstFrameMs < 0.0) times.startup.mark("first_step", drawStart);
        mv::gatherFrame(*live, frame);
        g.renderer->draw(frame);
        if (!o.screenshot.empty() && f == o.atFrame) return writeScreenshot(o, *g.renderer, frame);
#ifdef __EMSCRIPTEN__
        // The browser's swap waits for its next animation frame: the frame's cost ends here,
        // once the GPU has drawn it (its work runs beside this thread's, in another process).
        if (o.profile) g.renderer->finish();
        const auto drawn = Clock::now();
        win.swap();
        const auto presented = drawn;
#else
        const auto drawn = Clock::now();
        win.swap();
        const auto presented = Clock::now();
#endif
        if (g.watch) {
            if (int code = watchReplay(o, g, *g.watch, f); code >= 0) return code;
            live = &g.session->world();
            last = Clock::now();
            continue;
        }
        times.drawMs.push_back(
            std::chrono::duration<double, std::milli>(presented - drawStart).count());
        // Made on a thread: taken once ready. Without threads, made here, a frame each: the
        // pictures in the frame after the first, the meshes the first frames did not draw in
        // the next, the sound device in the one after (a browser makes its AudioContext), then
        // the bank.
        const auto status = g.clips.valid() ? g.clips.wait_for(std::chrono::seconds(0))
                                            : std::future_status::timeout;
        if (status == std::future_status::deferred && !restOfAtlasMade) {
            mv::makeRestOfAtlas();
            restOfAtlasMade = true;
        } else if (status == std::future_status::deferred && !meshesMade) {
            mv::makeRestOfMeshes();
            meshesMade = true;
        } else if (status == std::future_status::deferred && g.lateAudio && !deviceOpened) {
            g.lateAudio->open(mv::makeMixerAudio(o.verbose));
            deviceOpened = true;
        } else if (status != std::future_status::timeout) {
            AfterFirstFrame made = g.clips.get();
            times.soundsMs = made.bankMs;
            // The device first: the clips are given to it.
            if (g.lateAudio && made.device) g.lateAudio->open(std::move(made.device));
            g.session->addClips();
            times.soundsReadyMs = msBetween(o.started, Clock::now());
        }
        if (times.firstFrameMs < 0.0) {
            const auto shown = Clock::now();
            times.firstFrameMs = msBetween(o.started, shown);
            times.startup.mark("first_draw", drawn);
            times.startup.mark("present", shown);
            // The first frame plays no sound and shows none of the play pictures of the
            // atlas; the sound device, the pictures and the sounds are made now, off the way to
            // it. The device first, before the priority drops to the assets' lower one (so that
            // the frames after it keep their cores): the mixer's thread, started there, would
            // inherit it. Then the pictures: they are the smaller, and a frame that draws one
            // waits for them.
            const bool late = g.lateAudio != nullptr && mv::kHasThreads; // else: a frame before
            g.clips = mv::runBeside([late, v = o.verbose] {
                AfterFirstFrame made;
                if (late) made.device = mv::makeMixerAudio(v);
                setpriority(PRIO_PROCESS, 0, kAssetsNice);
                if constexpr (mv::kHasThreads) mv::makeRestOfAtlas(); // else: a frame before
                auto t0 = Clock::now();
                Session::clipBank();
                made.bankMs = msBetween(t0, Clock::now());
                return made;
            });
        }
    }
    return 0;
}

// Milliseconds to `decimals` places, as the profile prints them.
double roundedMs(double ms, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(ms * scale) / scale;
}

// "startup_ms": {step: ms, ...}, "startup_threads_ms": {step: ms, ...}: the main thread's steps
// up to the first frame, each from the end of the one before, then the worker threads' steps
// beside them.
void addStartup(nlohmann::ordered_json& line, const Options& o, const FrameTimes& times) {
    nlohmann::ordered_json steps = nlohmann::ordered_json::object();
    Clock::time_point from = o.started;
    for (const Startup::Step& s : times.startup.steps) {
        steps[s.name] = roundedMs(msBetween(from, s.end), 1);
        from = s.end;
    }
    nlohmann::ordered_json threads = nlohmann::ordered_json::object();
    for (const auto& [name, ms] : times.startup.threads)
        threads[name] = roundedMs(ms, 1);
    line["startup_ms"] = std::move(steps);
    line["startup_threads_ms"] = std::move(threads);
}

// The summary line, with the median frame cost and the first frame's time under --profile.
std::string windowedSummary(const Options& o, Session& session, FrameTimes& times) {
    nlohmann::ordered_json line = summary(session);
    if (!o.profile || times.drawMs.empty()) return jsonLine(line);
    std::vector<double>& draw = times.drawMs;
    std::sort(draw.begin(), draw.end());
    const size_t p99 = std::min(draw.size() - 1, (draw.size() - 1) * 99 / 100);
    addProfile(line, session.world());
    line["render_ms_median"] = roundedMs(draw[draw.size() / 2], 3);
    line["render_ms_p99"] = roundedMs(draw[p99], 3);
    if (!times.passes.ms[0].empty()) {
        nlohmann::ordered_json passes = nlohmann::ordered_json::object();
        for (size_t i = 0; i < mv::RenderPassTimes::kCount; ++i) {
            std::vector<double> ms = times.passes.ms[i];
            std::sort(ms.begin(), ms.end());
            passes[mv::RenderPassTimes::kNames[i]] =
                ms.empty() ? 0.0 : roundedMs(ms[ms.size() / 2], 3);
        }
        line["render_pass_ms_median"] = std::move(passes);
    }
    line["first_frame_ms"] = roundedMs(times.firstFrameMs, 1);
    // The sounds are made after the first frame: -1 when the run ended before they came.
    line["sounds_ms"] = roundedMs(times.soundsMs, 1);
    line["sounds_ready_ms"] = roundedMs(times.soundsReadyMs, 1);
    addStartup(line, o, times);
    return jsonLine(line);
}

int runWindowed(const Options& o, SessionDesc desc, std::vector<mv::ScriptEvent> script) {
    WindowedGame g;
    FrameTimes times;
    if (int code = startWindowed(o, std::move(desc), g, times.startup, &times.passes)) return code;
#ifdef __EMSCRIPTEN__
    struct Unprofile {
        ~Unprofile() { web::setProfileSource({}); }
    } unprofile;
    if (o.profile)
        web::setProfileSource([&](bool restart) {
            FrameTimes copy = times;
            std::string line = windowedSummary(o, *g.session, copy);
            if (restart) {
                times.drawMs.clear();
                times.passes = {};
            }
            return line;
        });
#endif
    // The leaderboard screen's Watch buttons, for as long as the window is open.
    struct Unhook {
        ~Unhook() { mv::setReplayWatch({}); }
    } unhook;
    mv::setReplayWatch(
        {.available =
             [&g](int scene) { return g.session && g.session->replays().best(scene).has_value(); },
         .watch = [&g](int scene) { g.watch = scene; },
         .watchText =
             [&g](int scene, std::string text) {
                 g.watchText = std::move(text);
                 g.watch = scene;
             }});
    if (int code = playWindowed(o, g, std::move(script), times)) return code;
    if (o.summary) std::printf("%s\n", windowedSummary(o, *g.session, times).c_str());
    return 0;
}

// --export-replay MODE FILE: the stored best game of a mode, written to FILE.
int exportReplay(const Options& o, const std::string& dataDir) {
    const int scene = sceneOfMode(o.exportMode);
    if (!scene)
        return fail("--export-replay: the mode is classic, arcade or relax, not '" + o.exportMode +
                    "'");
    const std::filesystem::path file = std::filesystem::path(dataDir) / "replays.db";
    std::error_code ec;
    std::optional<std::string> text;
    if (std::filesystem::exists(file, ec)) {
        try {
            text = mv::openSqliteReplays(file.string())->best(scene);
        } catch (const mv::StoreError& e) {
            return fail(e.what());
        }
    }
    if (!text)
        return fail(std::string("no best game of ") + modeTitle(scene) + " mode is stored in " +
                    dataDir + " yet");
    // A stored game this build cannot read is not handed on as if it were one.
    std::string why;
    std::optional<Replay> r = parseReplay(*text, why);
    if (!r)
        return fail("the stored best game of " + std::string(modeTitle(scene)) + " mode in " +
                    dataDir + " is damaged (" + why + "); nothing was written");
    std::ofstream out(o.exportFile, std::ios::binary | std::ios::trunc);
    out << *text;
    out.flush();
    if (!out) return fail(o.exportFile + ": cannot write the replay");
    std::printf("the best %s game (%d points) is in %s\n", modeTitle(scene), r->score,
                mv::printable(o.exportFile).c_str());
    return 0;
}

// --print-board MODE: the board the boards screen shows, as one JSON line: the online one when
// a server is configured and answers (its top ten and the player's rows around their own), the
// device's best ten otherwise; "source" says which and "status" why.
int printBoard(const Options& o, SessionDesc desc) {
    const int scene = sceneOfMode(o.printBoard);
    const ModeInfo* mode = modeForScene(scene);
    if (!mode)
        return fail("--print-board: the mode is classic, arcade or relax, not '" + o.printBoard +
                    "'");
    desc.scene = 0;
    desc.config.adsEnabled = false;
    std::unique_ptr<Session> session;
    try {
        session = std::make_unique<Session>(std::move(desc));
    } catch (const mv::StoreError& e) {
        return fail(e.what());
    }
    mv::GameServices& services = session->gameServices();
    const mv::BoardPeriod period = o.printPeriod == "week"  ? mv::BoardPeriod::Week
                                   : o.printPeriod == "day" ? mv::BoardPeriod::Day
                                                            : mv::BoardPeriod::All;
    const mv::OnlineBoard online = services.onlineBoard(mode->leaderboard, period, true);
    nlohmann::json out = {{"mode", o.printBoard}, {"status", online.status}};
    // Asked for a week or a day, the line says which period its rows are of: the one asked
    // online, all time for this device's board, which keeps no periods.
    if (period != mv::BoardPeriod::All)
        out["period"] = online.reachable ? o.printPeriod : std::string("all");
    auto rows = [](const std::vector<mv::OnlineRow>& list) {
        nlohmann::json a = nlohmann::json::array();
        for (const mv::OnlineRow& r : list)
            a.push_back({{"rank", r.rank}, {"name", r.name}, {"score", r.score}, {"mine", r.mine}});
        return a;
    };
    if (online.reachable) {
        out["source"] = "online";
        out["rows"] = rows(online.top);
        out["around"] = rows(online.around);
    } else {
        out["source"] = "local";
        nlohmann::json a = nlohmann::json::array();
        int rank = 0;
        for (const mv::LeaderboardEntry& e : services.best(mode->leaderboard, 10))
            a.push_back({{"rank", ++rank}, {"score", e.score}, {"date", e.date}});
        out["rows"] = a;
    }
    std::printf("%s\n", out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return 0;
}

// A note over the menu, for a replay this build does not play back the same.
void showReplayNote(mv::World& w, int scene, const std::string& why) {
    w.build([&] {
        mv::GameObject* c = content::canvas(w, "replayNote", 9);
        content::shade(*c, "replayNoteShade", {0.03f, 0.02f, 0.01f, 0.82f});
        content::text(*c, {.name = "replayNoteText",
                           .pos = {0.0f, 80.0f},
                           .value = std::string("This ") + modeTitle(scene) +
                                    " replay does not play back here",
                           .size = 50.0f,
                           .color = content::colors::kGold,
                           .width = 1100.0f});
        content::text(*c, {.name = "replayNoteWhy",
                           .pos = {0.0f, 10.0f},
                           .value = why,
                           .size = 34.0f,
                           .width = 1100.0f});
        content::text(*c, {.name = "replayNoteHint",
                           .pos = {0.0f, -80.0f},
                           .value = "Click or press Escape to leave",
                           .size = 30.0f,
                           .color = content::colors::kDim,
                           .width = 800.0f});
    });
}

int runReplay(const Options& o, SessionDesc desc) {
    std::string text, why;
    if (std::string refused = readInputFile(o.replay, kReplayFile, text); !refused.empty())
        return fail(refused);
    std::optional<Replay> r = parseReplay(text, why);
    if (!r) return fail(o.replay + ": " + why);
    // Played through headless first: a replay is shown only when it reaches its own score here.
    std::string summary;
    ReplayOutcome out = verifyReplay(*r, o.summary ? &summary : nullptr);
    const std::string verdict =
        out.reproduced ? std::string(modeTitle(r->scene)) +
                             " replay: " + std::to_string(out.score) + " points, as recorded"
                       : std::string("This ") + modeTitle(r->scene) +
                             " replay was recorded by another build of the game and does not "
                             "play back the same here";
    if (o.headless) {
        std::printf("%s\n", verdict.c_str());
        if (!out.reproduced)
            std::printf("recorded %d points; here the game %s %d\n", r->score,
                        out.ended ? "ended on" : "had reached", out.score);
        if (o.summary) std::printf("%s\n", summary.c_str());
        return out.reproduced ? 0 : 1;
    }
    // Shown on the player's screen (--windowed, or the default size), never on one the file
    // asks for: the recorded size only maps the pointer, and is checked again on the way.
    const Replay shown = scaledTo(*r, o.width, o.height);
    const bool recordedPlays = out.reproduced;
    if (shown.width != r->width || shown.height != r->height) out = verifyReplay(shown);
    const std::string note = recordedPlays && !out.reproduced ? onlyOnItsScreen(*r) : kOtherBuild;
    desc.config.adsEnabled = false;
    desc.dataDir.clear(); // watching touches no stored score
    if (out.reproduced) {
        desc.scene = r->scene;
        desc.gameSeed = r->seed;
    } else {
        desc.scene = 0;
    }
    WindowedGame g;
    FrameTimes times;
    if (int code = startWindowed(o, std::move(desc), g, times.startup)) return code;
    mv::World& w = g.session->world();
    // A window the system made another size than asked (fullscreen) still plays the game on the
    // screen it was checked on.
    if (w.screenWidth() != shown.width || w.screenHeight() != shown.height)
        w.setScreenSize(shown.width, shown.height);
    if (out.reproduced)
        content::showReplayTag(w);
    else
        showReplayNote(w, r->scene, note);
    return playWindowed(o, g, {}, times, out.reproduced ? &shown : nullptr, true);
}

} // namespace

int run(const Options& o) {
    if (o.scene != -1 && (o.scene < 0 || o.scene > 3))
        return fail("--scene must be 0 to 3 (0 menu, 1 Classic, 2 Arcade, 3 Relax), not " +
                    std::to_string(o.scene));
    std::vector<mv::ScriptEvent> script;
    if (!o.script.empty()) {
        std::string text;
        if (std::string refused = readInputFile(o.script, kScriptFile, text); !refused.empty())
            return fail(refused);
        try {
            script = mv::parsePointerScript(text, o.script);
        } catch (const mv::ScriptError& e) {
            return fail(e.what());
        }
    }
    SessionDesc desc;
    if (!o.config.empty()) {
        std::string text;
        if (std::string refused = readInputFile(o.config, kConfigFile, text); !refused.empty())
            return fail(refused);
        try {
            desc.config = mv::parseConfig(text, o.config);
        } catch (const mv::ConfigError& e) {
            return fail(e.what());
        }
    }
    desc.seed = o.seed;
    desc.width = o.width;
    desc.height = o.height;
    desc.dataDir = o.dataDir.empty() ? defaultDataDir() : o.dataDir;
    desc.scene = o.scene == -1 ? 0 : o.scene; // the menu unless told otherwise
    if (!o.exportFile.empty()) return exportReplay(o, desc.dataDir);
    if (!o.printBoard.empty()) return printBoard(o, std::move(desc));
    if (!o.replay.empty()) return runReplay(o, std::move(desc));
    if (o.headless) return runHeadless(o, std::move(desc), std::move(script));
    if (!o.screenshot.empty() && o.atFrame < 1) return fail("--screenshot needs --at-frame N");
#ifdef __EMSCRIPTEN__
    web::CheckedDataDir checked = web::checkDataDir(desc.dataDir, desc.config.services);
    desc.dataDir = std::move(checked.dir);
    desc.stores = std::move(checked.stores);
#endif
    const int code = runWindowed(o, std::move(desc), std::move(script));
    mv::platform::programEnded(code);
    return code;
}

} // namespace app
