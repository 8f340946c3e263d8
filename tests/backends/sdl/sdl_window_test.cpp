// The SDL window's input: events are pushed into SDL's queue and read back through poll().
// Needs a display (xvfb-run); skipped without one.

#include "backends/sdl/sdl_window.h"
#include "engine/window.h"
#include "support/display.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace {

// Gives each test a hidden window of its own. SDL's event queue belongs to the process rather than
// the window, so what one test pushes has to be polled before it can be told apart from later
// events.
class SdlWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        mv::WindowDesc desc;
        desc.width = 640;
        desc.height = 360;
        desc.hidden = true;
        desc.vsync = false;
        std::string error;
        window = mv::openWindow(desc, error);
        // rfind(..., 0) == 0 means "starts with". Only a missing display on a machine that does
        // not require one skips the test; any other failure to open reaches the ASSERT below and
        // fails.
        if (!window && error.rfind("no display", 0) == 0 && !displayRequired())
            GTEST_SKIP() << error;
        ASSERT_TRUE(window) << error;
        // Left in the queue, those events could show up in a test's first poll, for example as a
        // lost focus.
        poll(); // whatever the window system queued on opening
    }

    // Returns a copy, so a test's `in` keeps its values until it is assigned again.
    mv::WindowInput poll() {
        window->poll(input);
        return input;
    }

    // SDL_PushEvent gives 1 when the event is queued, 0 when a filter drops it and a negative
    // value on error, so comparing with 1 catches both failures. The ASSERT leaves only this
    // helper, not the test that called it.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

    // x and y are window coordinates counted from the top left, as SDL delivers them.
    static void mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT,
                            Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }

    static void mouseMove(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        push(e);
    }

    // x and y are fractions of the window from 0 to 1, with y running down, as in SDL's touch
    // events.
    static void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        push(e);
    }

    static void key(Uint32 type, SDL_Scancode code, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        push(e);
    }

    std::unique_ptr<mv::Window> window;
    mv::WindowInput input;
};

TEST_F(SdlWindow, TheLeftButtonIsThePointerInPixelsFromTheBottomLeft) {
    // Asked of the window instead of assuming 360, so the flipped y holds for the size it really
    // has. At a height of 360, y = 50 from the top becomes 310 from the bottom.
    int h = window->height();
    mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50);
    mv::WindowInput in = poll();
    EXPECT_TRUE(in.pressed);
    EXPECT_TRUE(in.held);
    EXPECT_FALSE(in.released);
    EXPECT_FLOAT_EQ(in.pointerX, 100.0f);
    EXPECT_FLOAT_EQ(in.pointerY, static_cast<float>(h - 50));

    mouseMove(200, 100);
    in = poll();
    EXPECT_FALSE(in.pressed) << "an edge lasts one poll";
    EXPECT_TRUE(in.held);
    EXPECT_FLOAT_EQ(in.pointerX, 200.0f);
    EXPECT_FLOAT_EQ(in.pointerY, static_cast<float>(h - 100));

    mouseButton(SDL_MOUSEBUTTONUP, 210, 110);
    in = poll();
    EXPECT_TRUE(in.released);
    EXPECT_FALSE(in.held);

    // A click inside one poll shows both edges and ends up.
    mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5);
    mouseButton(SDL_MOUSEBUTTONUP, 5, 5);
    in = poll();
    EXPECT_TRUE(in.pressed);
    EXPECT_TRUE(in.released);
    EXPECT_FALSE(in.held);
}

TEST_F(SdlWindow, OtherButtonsAndTouchMadeMouseEventsAreNotThePointer) {
    mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT);
    // SDL can make mouse events out of touches and marks them with this id. Accepting them would
    // report one finger twice, once as touch and once as mouse.
    mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    mv::WindowInput in = poll();
    EXPECT_FALSE(in.pressed);
    EXPECT_FALSE(in.held);
}

TEST_F(SdlWindow, OnlyTheFirstFingerSteers) {
    auto w = static_cast<float>(window->width()), h = static_cast<float>(window->height());
    finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f);
    mv::WindowInput in = poll();
    EXPECT_TRUE(in.pressed);
    EXPECT_TRUE(in.held);
    EXPECT_FLOAT_EQ(in.pointerX, 0.25f * w);
    // Halfway up is the same from either edge, so this cannot show the direction of y; the move to
    // 0.25 below does.
    EXPECT_FLOAT_EQ(in.pointerY, 0.5f * h);

    finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);
    finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f);
    // Comes last in the batch on purpose of position only: the result must be finger 7's 0.5 and
    // 0.25, with finger 8's press giving no new edge.
    finger(SDL_FINGERMOTION, 7, 0.5f, 0.25f);
    in = poll();
    EXPECT_FALSE(in.pressed);
    EXPECT_FLOAT_EQ(in.pointerX, 0.5f * w);
    EXPECT_FLOAT_EQ(in.pointerY, 0.75f * h) << "touch y runs down the screen";

    finger(SDL_FINGERUP, 8, 0.8f, 0.8f);
    in = poll();
    EXPECT_TRUE(in.held) << "the second finger lifting changes nothing";
    finger(SDL_FINGERUP, 7, 0.5f, 0.25f);
    in = poll();
    EXPECT_TRUE(in.released);
    EXPECT_FALSE(in.held);
}

TEST_F(SdlWindow, TabEnterAndSpaceAreReportedOnceOnPress) {
    key(SDL_KEYDOWN, SDL_SCANCODE_TAB);
    mv::WindowInput in = poll();
    EXPECT_TRUE(in.tabPressed);
    EXPECT_FALSE(in.shiftHeld);
    EXPECT_FALSE(poll().tabPressed) << "once";
    key(SDL_KEYDOWN, SDL_SCANCODE_TAB, KMOD_LSHIFT);
    in = poll();
    EXPECT_TRUE(in.tabPressed);
    // No Shift key event is pushed, so the flag has to come from the modifiers carried by the Tab
    // event itself.
    EXPECT_TRUE(in.shiftHeld);
    for (SDL_Scancode enter : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
        key(SDL_KEYDOWN, enter);
        EXPECT_TRUE(poll().enterPressed);
        EXPECT_FALSE(poll().enterPressed);
    }
    key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    EXPECT_TRUE(poll().spacePressed);
    key(SDL_KEYUP, SDL_SCANCODE_SPACE);
    EXPECT_FALSE(poll().spacePressed) << "on press, not on release";
}

TEST_F(SdlWindow, BackKeysQuitAndFocusLossAreReportedOnce) {
    key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(poll().backReleased) << "on release, not on press";
    key(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(poll().backReleased);
    EXPECT_FALSE(poll().backReleased);
    // Only the release is pushed: it counts without a press seen before it.
    key(SDL_KEYUP, SDL_SCANCODE_AC_BACK);
    EXPECT_TRUE(poll().backReleased);

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(focus);
    EXPECT_TRUE(poll().focusLost);
    EXPECT_FALSE(poll().focusLost);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_TRUE(poll().quit);
}

} // namespace
