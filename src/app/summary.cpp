#include "app/Session.h"
#include "screens/cutmanager.h"

#include <cstdio>
#include <sstream>

namespace app {

namespace {

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::string summaryJson(Session& s) {
    mv::World& w = s.world();
    std::ostringstream o;
    o << "{\"scene\":" << w.activeScene() << ",\"frames\":" << w.frameCount()
      << ",\"time_scale\":" << number(w.timeScale());
    // Counters named "group.key" are gathered into objects ("thrown": {"fruit": 31, ...}).
    o << ",\"thrown\":{";
    bool first = true;
    for (const auto& [name, value] : w.counters()) {
        if (name.rfind("thrown.", 0) != 0) continue;
        o << (first ? "" : ",") << quoted(name.substr(7)) << ":" << value;
        first = false;
    }
    o << "},\"alive\":" << w.objectCount() << ",\"rays_cast\":" << w.counter("rays_cast")
      << ",\"ray_hits\":" << w.counter("ray_hits") << ",\"Score\":" << cutmanager::Score
      << ",\"timerScore\":" << cutmanager::timerScore
      << ",\"relaxScore\":" << cutmanager::relaxScore;
    int64_t bombs = w.counter("endings.bomb"), misses = w.counter("endings.misses");
    o << ",\"games\":" << bombs + misses << ",\"endings\":{\"bomb\":" << bombs
      << ",\"misses\":" << misses << "},\"best\":" << s.settings().getInt("classicScore")
      << ",\"cuts\":" << w.counter("cuts") << ",\"misses\":" << w.counter("misses")
      << ",\"combos\":{\"goodJob\":" << w.counter("combos.goodJob")
      << ",\"perfect\":" << w.counter("combos.perfect") << "},\"stored\":{";
    first = true;
    for (const auto& [key, value] : s.settings().all()) {
        o << (first ? "" : ",") << quoted(key) << ":" << value;
        first = false;
    }
    o << "}}";
    return o.str();
}

} // namespace app
