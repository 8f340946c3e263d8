// What the browser page may ask the running game; its tests read the game's state from here,
// not from a picture. Positions are the drawable's pixels, origin bottom-left, as the game's
// pointer has them. Browser build only.

#ifdef __EMSCRIPTEN__
#include "app/web_page.h"

#include "app/Session.h"
#include "backends/sqlite/local_game_services.h"
#include "backends/sqlite/replay_store.h"
#include "backends/sqlite/sqlite_settings.h"
#include "engine/camera.h"
#include "engine/printable.h"
#include "engine/settings_store.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "spawn/fruitBehave.h"
#include "state/globalValue.h"
#include "state/names.h"

#include <cstdio>
#include <emscripten/emscripten.h>
#include <filesystem>
#include <string>
#include <utility>

namespace {

std::string reply; // the last answer, read by the page before it asks again
std::function<std::string(bool)> profileSource;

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

// {"size":[W,H],"at":[x,y]} for the object called `name` ("at" null when it is not there; a
// button's is its middle), "vibrate": the vibration switch,
// "fruit": where each fruit still to be cut is, and "bombs": where each bomb still live is.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mervola_look(const char* name) {
    app::Session* s = app::Session::newest();
    mv::Camera* cam = s ? s->world().mainCamera() : nullptr;
    if (!cam) return "{}";
    mv::World& w = s->world();
    reply = "{\"size\":[" + std::to_string(w.screenWidth()) + "," +
            std::to_string(w.screenHeight()) + "],\"at\":";
    mv::GameObject* o = name && *name ? w.find(name) : nullptr;
    if (!o || !o->activeInHierarchy()) {
        reply += "null";
    } else if (auto* ui = o->getComponent<mv::UiElement>()) { // a button: its rectangle's middle
        const mv::PixelRect r = ui->screenRect();
        reply += point({r.x + r.w / 2, r.y + r.h / 2, 0.0f});
    } else {
        reply += point(cam->worldToScreen(o->transform().position()));
    }
    reply += std::string(",\"vibrate\":") + (globalValue::isVibrate ? "true" : "false");
    for (const bool bombs : {false, true}) {
        reply += bombs ? "],\"bombs\":[" : ",\"fruit\":[";
        bool first = true;
        w.forEachObject([&](mv::GameObject& f) {
            auto* b = f.getComponent<fruitBehave>();
            if (!b || !b->loopOnce || !f.activeInHierarchy() || (f.tag == tags::kBomb) != bombs)
                return;
            reply += (first ? "" : ",") + point(cam->worldToScreen(f.transform().position()));
            first = false;
        });
    }
    reply += "]}";
    return reply.c_str();
}
// The text of the best game the page keeps for `scene` (1 Classic, 2 Arcade, 3 Relax), as the
// desktop's --export-replay writes it; "" when none is kept or the store cannot say.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mervola_best_replay(int scene) {
    app::Session* s = app::Session::newest();
    reply.clear();
    try {
        if (s) reply = s->replays().best(scene).value_or("");
    } catch (const mv::StoreError&) {
        reply.clear();
    }
    return reply.c_str();
}
// The run's profile so far (see setProfileSource), "{}" without one; `restart` begins a new one.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mervola_profile(int restart) {
    reply = profileSource ? profileSource(restart != 0) : std::string("{}");
    return reply.c_str();
}

namespace app::web {

void setProfileSource(std::function<std::string(bool restart)> source) {
    profileSource = std::move(source);
}

// This file is built with exceptions caught (the browser build catches them only where it
// must): the stores report what stops them by throwing.
CheckedDataDir checkDataDir(const std::string& dir, const mv::ServiceIds& ids) {
    if (dir.empty()) return {};
    try {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec)
            throw mv::StoreError(dir + ": cannot create the data directory (" + ec.message() + ")");
        // Opened as a session opens them, and handed to it: a damaged file is set aside here,
        // with its line, and one that cannot be used at all is caught here, where this build
        // catches what the stores throw.
        const std::filesystem::path d(dir);
        CheckedDataDir checked{.dir = dir};
        checked.stores.settings = mv::openSqliteSettings((d / "settings.db").string());
        checked.stores.replays = mv::openSqliteReplays((d / "replays.db").string());
        checked.stores.services = mv::openLocalGameServices((d / "games.db").string(), ids);
        return checked;
    } catch (const mv::StoreError& e) {
        std::fprintf(stderr, "mervola: %s; nothing is kept this visit\n",
                     mv::printable(e.what()).c_str());
        return {};
    }
}

} // namespace app::web
#endif
