#pragma once
// The desktop window with its OpenGL 3.3 core context, input events and haptics.

#include <memory>
#include <string>

namespace mv {

struct WindowDesc {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool hidden = false; // for off-screen runs under Xvfb
    std::string title = "Mervola";
};

// Input gathered by one poll: the state at the end of the poll plus the edges seen during it.
struct WindowInput {
    float pointerX = 0, pointerY = 0; // pixels, origin bottom-left
    bool held = false;                // primary button or first finger down now
    bool pressed = false;             // went down during this poll
    bool released = false;            // went up during this poll
    bool backReleased = false;        // Escape (or a platform back key) released
    bool tabPressed = false;          // Tab went down (shiftHeld: with Shift)
    bool shiftHeld = false;
    bool enterPressed = false; // Enter or keypad Enter went down (not with Alt: full screen)
    bool spacePressed = false;
    bool quit = false;      // window closed
    bool focusLost = false; // the window lost input focus during this poll
};

class Window {
  public:
    virtual ~Window() = default;
    virtual void poll(WindowInput& input) = 0;
    virtual void swap() = 0;
    virtual int width() const = 0; // drawable size in pixels
    virtual int height() const = 0;
    virtual void toggleFullscreen() = 0;
    virtual void vibrate() = 0;   // one standard pulse; nothing without a haptic device
    virtual void keepAwake() = 0; // screen saver off
};

} // namespace mv
