// SDL2 window with an OpenGL 3.3 core context, pointer/keyboard input and haptic rumble.

#include "backends/sdl/sdl_window.h"

#include "backends/sdl/sdl_platform.h"
#include "engine/threads.h"
#include "engine/window.h"

#include <SDL2/SDL.h>
#include <initializer_list>
#include <sys/stat.h>
#include <thread>

namespace mv {

namespace {

class SdlWindow final : public Window {
  public:
    SdlWindow(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}

    ~SdlWindow() override {
        if (haptic_) SDL_HapticClose(haptic_);
        if (hapticOpened_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    void poll(WindowInput& input) override {
        input.pressed = input.released = input.backReleased = false;
        input.tabPressed = input.shiftHeld = input.enterPressed = input.spacePressed = false;
        input.quit = input.focusLost = false;
        SDL_Event event;
        while (SDL_PollEvent(&event))
            handle(event, input);
        input.pointerX = pointerX_;
        input.pointerY = pointerY_;
        input.held = held_;
    }

    void swap() override {
        SDL_GL_SwapWindow(window_);
        platform::frameEnded();
    }

    int width() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return w;
    }

    int height() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return h;
    }

    void toggleFullscreen() override {
        bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    void vibrate() override {
        if (platform::pageVibrate(150)) return;
        if (!hapticTried_) openHaptic();
        if (haptic_) SDL_HapticRumblePlay(haptic_, 0.6f, 150);
    }

    void keepAwake() override { SDL_DisableScreenSaver(); }

  private:
    void handle(const SDL_Event& event, WindowInput& input) {
        switch (event.type) {
        case SDL_QUIT:
            input.quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.focusLost = true;
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) input.quit = true;
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID || finger_ != noFinger) break;
            moveToWindowPoint(static_cast<float>(event.motion.x),
                              static_cast<float>(event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                break;
            if (finger_ != noFinger) break;
            moveToWindowPoint(static_cast<float>(event.button.x),
                              static_cast<float>(event.button.y));
            setHeld(event.type == SDL_MOUSEBUTTONDOWN, input);
            break;
        case SDL_FINGERDOWN:
            // Only the first finger down steers; others are ignored until it lifts.
            if (finger_ != noFinger || held_) break;
            finger_ = event.tfinger.fingerId;
            moveToUnitPoint(event.tfinger.x, event.tfinger.y);
            setHeld(true, input);
            break;
        case SDL_FINGERMOTION:
            if (event.tfinger.fingerId == finger_)
                moveToUnitPoint(event.tfinger.x, event.tfinger.y);
            break;
        case SDL_FINGERUP:
            if (event.tfinger.fingerId != finger_) break;
            moveToUnitPoint(event.tfinger.x, event.tfinger.y);
            finger_ = noFinger;
            setHeld(false, input);
            break;
        case SDL_KEYDOWN:
            if (event.key.repeat) break;
            if (event.key.keysym.scancode == SDL_SCANCODE_F11 ||
                ((event.key.keysym.scancode == SDL_SCANCODE_RETURN ||
                  event.key.keysym.scancode == SDL_SCANCODE_KP_ENTER) &&
                 (event.key.keysym.mod & KMOD_ALT))) {
                toggleFullscreen();
                break;
            }
            switch (event.key.keysym.scancode) {
            case SDL_SCANCODE_TAB:
                input.tabPressed = true;
                input.shiftHeld = (event.key.keysym.mod & KMOD_SHIFT) != 0;
                break;
            case SDL_SCANCODE_RETURN:
            case SDL_SCANCODE_KP_ENTER:
                input.enterPressed = true;
                break;
            case SDL_SCANCODE_SPACE:
                input.spacePressed = true;
                break;
            default:
                break;
            }
            break;
        case SDL_KEYUP:
            if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE ||
                event.key.keysym.scancode == SDL_SCANCODE_AC_BACK)
                input.backReleased = true;
            break;
        default:
            break;
        }
    }

    void setHeld(bool down, WindowInput& input) {
        if (down && !held_) input.pressed = true;
        if (!down && held_) input.released = true;
        held_ = down;
    }

    // Window coordinates (top-left origin, window units) to drawable pixels, bottom-left origin.
    // The two differ on high-DPI displays.
    void moveToWindowPoint(float x, float y) {
        int ww = 0, wh = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_GL_GetDrawableSize(window_, &dw, &dh);
        float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
        float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
        pointerX_ = x * sx;
        pointerY_ = static_cast<float>(dh) - y * sy;
    }

    // Touch positions arrive normalised to 0..1 over the window, top-left origin.
    void moveToUnitPoint(float x, float y) {
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(window_, &dw, &dh);
        pointerX_ = x * static_cast<float>(dw);
        pointerY_ = (1.0f - y) * static_cast<float>(dh);
    }

    void openHaptic() {
        hapticTried_ = true;
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return;
        hapticOpened_ = true;
        if (SDL_NumHaptics() < 1) return;
        haptic_ = SDL_HapticOpen(0);
        if (haptic_ && SDL_HapticRumbleInit(haptic_) != 0) {
            SDL_HapticClose(haptic_);
            haptic_ = nullptr;
        }
    }

    static constexpr SDL_FingerID noFinger = -1;

    SDL_Window* window_;
    SDL_GLContext context_;
    SDL_Haptic* haptic_ = nullptr;
    bool hapticTried_ = false, hapticOpened_ = false;
    SDL_FingerID finger_ = noFinger;
    bool held_ = false;
    float pointerX_ = 0, pointerY_ = 0;
};

// libwayland prints a line of its own each time it cannot find its socket's directory; without
// one (and without WAYLAND_DISPLAY naming a socket by its full path) it cannot start, so it is
// not asked to.
bool waylandCanStart() {
    const char* display = SDL_getenv("WAYLAND_DISPLAY");
    if (display && display[0] == '/') return true;
    const char* dir = SDL_getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    return dir && *dir && stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

// SDL falls back to drivers that show nothing when there is no display; those count as no
// display unless the user picked one with SDL_VIDEODRIVER.
bool onScreenDriver(std::string& reason) {
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && *asked) return true;
    for (const char* invisible : {"offscreen", "dummy", "evdev"}) {
        if (!driver || SDL_strcmp(driver, invisible) != 0) continue;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        // Ask the real drivers why they could not start.
        for (const char* real : {"x11", "wayland"}) {
            if (SDL_strcmp(real, "wayland") == 0 && !waylandCanStart()) continue;
            if (SDL_VideoInit(real) == 0) {
                SDL_VideoQuit();
                continue;
            }
            reason += (reason.empty() ? "" : ", ") + std::string(SDL_GetError());
        }
        if (reason.empty()) reason = std::string("only the ") + invisible + " video driver started";
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<Window> openWindow(const WindowDesc& desc, std::string& error) {
    return openWindow(desc, error, nullptr);
}

std::unique_ptr<Window> openWindow(const WindowDesc& desc, std::string& error,
                                   WindowStartup* startup) {
    using Clock = std::chrono::steady_clock;
    // Touch and mouse each report once: no synthetic mouse from touch, no touch from mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL would keep the screen awake by default; keepAwake() is what decides it.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (const char* asked = SDL_getenv("SDL_VIDEODRIVER"); !(asked && *asked) && !waylandCanStart())
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // SDL's X11 start opens an input method, and libX11's own parses the locale's compose table
    // there (half a megabyte for a UTF-8 locale, read a character at a time): a sixth of a first
    // frame. The game takes keys, never typed text, so it has no use for the table: unless the
    // player names one, it gets an empty one. No thread runs yet, so the environment may change.
    if (!SDL_getenv("XCOMPOSEFILE")) SDL_setenv("XCOMPOSEFILE", "/dev/null", 0);
    // The events first, on their own: this is where libdbus may fork (see WindowStartup).
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    // The GL libraries load beside SDL's video start-up instead of after it.
    struct Ahead {
        std::thread thread;
        ~Ahead() {
            if (thread.joinable()) thread.join();
        }
    } ahead;
    if (startup) {
        startup->events = Clock::now();
        if constexpr (kHasThreads) // without threads, SDL loads them as it makes the context
            ahead.thread = std::thread([startup] {
                auto t0 = Clock::now();
                platform::loadGlAhead();
                startup->glAheadMs =
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            });
        if (startup->eventsReady) startup->eventsReady();
    }
    const bool videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (!videoUp) error = std::string("no display: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_EVENTS); // the video subsystem holds the events from here
    if (!videoUp) return nullptr;
    if (std::string reason; !onScreenDriver(reason)) {
        error = "no display: " + reason;
        return nullptr;
    }
    if (startup) {
        startup->video = Clock::now();
        if (startup->videoReady) startup->videoReady();
    }
    platform::setContextAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (desc.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (desc.hidden) flags |= SDL_WINDOW_HIDDEN;
    int w = desc.width > 0 ? desc.width : 1280, h = desc.height > 0 ? desc.height : 720;
    SDL_Window* window = SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window) {
        error = std::string("no display: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    if (startup) startup->window = Clock::now();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    // A driver that refuses the swap interval just runs unsynchronised.
    SDL_GL_SetSwapInterval(desc.vsync ? 1 : 0);
    if (startup) startup->context = Clock::now();
    return std::make_unique<SdlWindow>(window, context);
}

} // namespace mv
