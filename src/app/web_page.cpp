// What the browser page may ask the running game; its tests read the game's state from here,
// not from a picture. Positions are the drawable's pixels, origin bottom-left, as the game's
// pointer has them. Browser build only.

#ifdef __EMSCRIPTEN__
#include "app/Session.h"
#include "engine/camera.h"
#include "engine/world.h"
#include "spawn/fruitBehave.h"
#include "state/names.h"

#include <cstdio>
#include <emscripten/emscripten.h>
#include <string>

namespace {

std::string reply; // the last answer, read by the page before it asks again

std::string point(const glm::vec3& s) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[%.1f,%.1f]", static_cast<double>(s.x),
                  static_cast<double>(s.y));
    return buf;
}

} // namespace

// The summary line of the session on screen, as the desktop's --summary prints it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mervola_summary() {
    app::Session* s = app::Session::newest();
    reply = s ? app::summaryJson(*s) : std::string("{}");
    return reply.c_str();
}

// {"size":[W,H],"at":[x,y]} for the object called `name` ("at" null when it is not there),
// and "fruit": where each fruit still to be cut is, bombs left out.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mervola_look(const char* name) {
    app::Session* s = app::Session::newest();
    mv::Camera* cam = s ? s->world().mainCamera() : nullptr;
    if (!cam) return "{}";
    mv::World& w = s->world();
    reply = "{\"size\":[" + std::to_string(w.screenWidth()) + "," +
            std::to_string(w.screenHeight()) + "],\"at\":";
    mv::GameObject* o = name && *name ? w.find(name) : nullptr;
    reply += o && o->activeInHierarchy() ? point(cam->worldToScreen(o->transform().position()))
                                         : std::string("null");
    reply += ",\"fruit\":[";
    bool first = true;
    w.forEachObject([&](mv::GameObject& f) {
        auto* b = f.getComponent<fruitBehave>();
        if (!b || !b->loopOnce || !f.activeInHierarchy() || f.tag == tags::kBomb) return;
        reply += (first ? "" : ",") + point(cam->worldToScreen(f.transform().position()));
        first = false;
    });
    reply += "]}";
    return reply.c_str();
}
#endif
