#include "app/Session.h"
#include "screens/cutmanager.h"
#include "state/modes.h"
#include "state/names.h"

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
    // The timed modes end by the countdown only, and count the bonuses they started.
    const ModeInfo* mode = modeForScene(w.activeScene());
    const bool timed = mode && mode->countdown > 0.0f;
    int64_t timeUps = w.counter("endings.time");
    o << ",\"games\":" << bombs + misses + timeUps << ",\"endings\":{\"bomb\":" << bombs
      << ",\"misses\":" << misses;
    if (timed) o << ",\"time\":" << timeUps;
    o << "},\"best\":" << s.settings().getInt(timed ? mode->bestKey : keys::kClassicScore);
    if (timed)
        o << ",\"bonuses\":{\"freeze\":" << w.counter("bonus.freeze")
          << ",\"frenzy\":" << w.counter("bonus.frenzy")
          << ",\"double\":" << w.counter("bonus.double") << "}"
          << ",\"bomb_hits\":" << w.counter("bomb_hits");
    o << ",\"cuts\":" << w.counter("cuts") << ",\"misses\":" << w.counter("misses")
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
