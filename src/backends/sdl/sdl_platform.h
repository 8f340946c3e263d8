#pragma once
// What the SDL backend does differently in the browser than on the desktop; every difference is
// here, so that the window and the mixer read the same on both.

namespace mv::platform {

// The GL context the window asks for: OpenGL 3.3 core, or OpenGL ES 3.0 (WebGL 2).
void setContextAttributes();

// After each swap: in the browser, hands the frame to the page and returns on its next
// animation frame (the page draws only while the game's loop waits there), having told the
// page that a frame ended (it saves what the frame stored). Nothing on the desktop.
void frameEnded();

// One vibration pulse through the page's Vibration API. False where there is none (the
// desktop, whose haptic devices SDL drives).
bool pageVibrate(int milliseconds);

// Whether the sound device may be opened from a worker thread. Browsers have it only on the
// page's own thread.
bool audioOnAnyThread();

// Loads the desktop's GL library and Mesa's driver (with LLVM under it, most of the time a
// first window takes), for a worker thread to run while SDL's video starts: SDL and the GL
// loader then find them loaded. Mesa's drivers are one file under many names, so loading one
// serves whichever the display asks for; a driver that is not there is simply not loaded
// ahead. Nothing in the browser.
void loadGlAhead();

// Whether the ALSA library may be looked for (its messages quieted): not in the browser.
bool hasAlsa();

} // namespace mv::platform
