#pragma once
// What the browser page asks of the game beyond its frames (app/web_page.cpp). Browser build
// only: the desktop build has none of it.

#ifdef __EMSCRIPTEN__
#include "engine/game_services.h"

#include <functional>
#include <string>

namespace app::web {

// The page's ?profile: `source` gives the run's profile so far as the desktop's --summary line
// (with --profile) would print it at the end, and, asked to, begins a new one. The page never
// ends its run, so it asks while the game plays. Empty: no profile.
void setProfileSource(std::function<std::string(bool restart)> source);

// The data directory the page's sessions may use (with the board names `ids`): `dir` once its
// stores opened (a damaged file set aside as on the desktop), or "" (nothing kept this visit)
// with one line saying why.
std::string checkedDataDir(const std::string& dir, const mv::ServiceIds& ids);

} // namespace app::web
#endif
