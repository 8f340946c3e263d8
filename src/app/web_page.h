#pragma once
// What the browser page asks of the game beyond its frames (app/web_page.cpp). Browser build
// only: the desktop build has none of it.

#ifdef __EMSCRIPTEN__
#include "app/Session.h"
#include "engine/game_services.h"

#include <functional>
#include <string>

namespace app::web {

// The page's ?profile: `source` gives the run's profile so far as the desktop's --summary line
// (with --profile) would print it at the end, and, asked to, begins a new one. The page never
// ends its run, so it asks while the game plays. Empty: no profile.
void setProfileSource(std::function<std::string(bool restart)> source);

// The data directory of the page's first session (with the board names `ids`): `dir` with its
// three stores open, for that session to take (a damaged file set aside as on the desktop), or
// "" and no stores (nothing kept this visit) with one line saying why.
struct CheckedDataDir {
    std::string dir;
    OpenStores stores;
};
CheckedDataDir checkDataDir(const std::string& dir, const mv::ServiceIds& ids);

} // namespace app::web
#endif
