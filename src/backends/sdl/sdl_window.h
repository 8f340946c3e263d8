#pragma once

#include "engine/window.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace mv {

// Opens the window. On failure returns null and sets `error` ("no display: ..." when there is
// no display to open).
std::unique_ptr<Window> openWindow(const WindowDesc& desc, std::string& error);

// Start-up's hooks into opening the window, and when each step ended (for --profile).
//
// SDL's first subsystem start connects to the session bus, and when none runs libdbus forks to
// autolaunch one. A child forked while another thread holds a lock (the allocator's, the
// dynamic loader's) can hang for good, so no thread may run before that fork; it is the only
// fork of start-up. openWindow starts SDL's events first, on their own, to have it over with.
struct WindowStartup {
    // Called once that fork is behind: worker threads may start, but may not call SDL yet (its
    // video start-up is not to be run beside another subsystem's).
    std::function<void()> eventsReady;
    // Called once the video subsystem is up, before the window is made: worker threads may now
    // start other SDL subsystems (the audio device).
    std::function<void()> videoReady;
    std::chrono::steady_clock::time_point events, video, window, context;
    double glAheadMs = 0.0; // the GL libraries' loading ahead, on a thread of its own
};

std::unique_ptr<Window> openWindow(const WindowDesc& desc, std::string& error,
                                   WindowStartup* startup);

} // namespace mv
