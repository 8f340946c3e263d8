#include "app/Session.h"
#include "screens/cutmanager.h"
#include "state/modes.h"
#include "state/names.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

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

// The value below which `q` of the sorted samples lie (nearest rank).
double quantile(std::vector<double>& v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    auto i = static_cast<size_t>(std::lround(q * static_cast<double>(v.size() - 1)));
    return v[std::min(i, v.size() - 1)];
}

} // namespace

std::string profileJson(const mv::World& w) {
    using P = mv::World::PhaseTimes;
    const std::vector<P>& frames = w.framePhaseTimes();
    std::ostringstream o;
    auto stat = [&](const char* name, auto get) {
        std::vector<double> v;
        v.reserve(frames.size());
        for (const P& p : frames)
            v.push_back(get(p));
        double median = quantile(v, 0.5), p99 = quantile(v, 0.99);
        o << quoted(name) << ":{\"median\":" << number(median) << ",\"p99\":" << number(p99) << "}";
    };
    o << ",\"phase_us\":{";
    stat("clock", [](const P& p) { return p.clock; });
    o << ",";
    stat("input", [](const P& p) { return p.input; });
    o << ",";
    stat("physics", [](const P& p) { return p.physics; });
    o << ",";
    stat("start", [](const P& p) { return p.start; });
    o << ",";
    stat("update", [](const P& p) { return p.update; });
    o << ",";
    stat("timers", [](const P& p) { return p.timers; });
    o << ",";
    stat("end_of_frame", [](const P& p) { return p.endOfFrame; });
    o << "},";
    stat("frame_us", [](const P& p) { return p.total(); });
    return o.str();
}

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
        o << (first ? "" : ",") << quoted(std::string(std::string_view(name).substr(7))) << ":"
          << value;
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
