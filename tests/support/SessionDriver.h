#pragma once
// Drives a whole headless game as a player would: taps on-screen buttons where they are drawn,
// runs for a number of seconds, and finds objects by name whether they are shown or not.

#include "app/Session.h"
#include "engine/camera.h"
#include "engine/ui.h"

#include <string_view>

namespace drive {

constexpr int kFps = 60;

inline void seconds(app::Session& s, double t) {
    s.run(static_cast<long>(t * kFps + 0.5));
}

// Frames until the realtime clock reaches `t` seconds.
inline void until(app::Session& s, double t) {
    while (s.world().realtime() < t - 1e-9)
        s.frame();
}

// The first object of that name, active or not; null when there is none.
inline mv::GameObject* named(app::Session& s, std::string_view name) {
    mv::GameObject* found = nullptr;
    s.world().forEachObject([&](mv::GameObject& o) {
        if (!found && o.name == name) found = &o;
    });
    return found;
}

inline int countNamed(app::Session& s, std::string_view name) {
    int n = 0;
    s.world().forEachObject([&](mv::GameObject& o) { n += o.name == name; });
    return n;
}

// Presses and releases on the centre of the visible button `name` (two frames). False when no
// such button is on screen.
inline bool tap(app::Session& s, std::string_view name) {
    mv::UiButton* b = mv::findButton(s.world(), name);
    if (!b) return false;
    auto* e = b->gameObject().getComponent<mv::UiElement>();
    if (!e) return false;
    mv::PixelRect r = e->screenRect();
    float x = r.x + r.w * 0.5f, y = r.y + r.h * 0.5f;
    s.press(x, y);
    s.frame();
    s.release(x, y);
    s.frame();
    return true;
}

// A stroke across the shown object `name`, as a finger would draw it (eight frames, released
// on the last). False when no such object is shown.
inline bool cut(app::Session& s, std::string_view name) {
    mv::GameObject* o = s.world().find(name);
    mv::Camera* cam = s.world().mainCamera();
    if (!o || !cam) return false;
    glm::vec3 at = cam->worldToScreen(o->transform().position());
    s.press(at.x - 140.0f, at.y);
    s.frame();
    for (int k = 1; k <= 6; ++k) {
        s.move(at.x - 140.0f + 40.0f * static_cast<float>(k), at.y);
        s.frame();
    }
    s.release(at.x + 140.0f, at.y);
    s.frame();
    return true;
}

// From the menu's start screen into a mode: cuts the start fruit, waits for the selection
// screen, cuts the mode fruit `fruit` ("classicMoving", "arcadeMoving", "relaxMoving") and waits
// for its scene. False when a fruit was not there to cut.
inline bool enterMode(app::Session& s, std::string_view fruit) {
    if (!cut(s, "start")) return false;
    seconds(s, 3.2);
    if (!cut(s, fruit)) return false;
    seconds(s, 3.1);
    return true;
}

} // namespace drive
