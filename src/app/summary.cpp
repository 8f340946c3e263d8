/*
 * Turns the state of a running session into a JSON report. summary reads the world's counters, the
 * score globals and the settings into an ordered object, which jsonLine prints as one line of
 * text; summaryJson chains the two. Phase timings are not part of that chain: addProfile writes
 * them into an object the caller already has, so it must run before jsonLine.
 */
#include "app/Session.h"
#include "screens/cutmanager.h"
#include "state/modes.h"
#include "state/names.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace app {

using Json = nlohmann::ordered_json;

namespace {

// A measurement to four significant digits (printf's %.4g); a whole number is written as one
// ("1", not "1.0").
Json fourDigits(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    const double rounded = std::strtod(buf, nullptr);
    // The cast to int64_t is defined only for finite values in range, so the checks come first.
    // 1234.6 prints as "1235" and becomes the integer 1235; 12.3456 becomes 12.35 and stays a
    // double.
    if (std::isfinite(rounded) && rounded == std::trunc(rounded) && std::abs(rounded) < 1e15)
        return static_cast<int64_t>(rounded);
    return rounded;
}

// The value below which `q` of the sorted samples lie (nearest rank).
double quantile(std::vector<double>& v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    // With five samples, q = 0.5 gives index 2, the middle one, and q = 0.99 gives lround(3.96) =
    // 4, the largest. The vector is left sorted in place for the caller.
    auto i = static_cast<size_t>(std::lround(q * static_cast<double>(v.size() - 1)));
    return v[std::min(i, v.size() - 1)];
}

} // namespace

void addProfile(Json& summary, const mv::World& w) {
    using P = mv::World::PhaseTimes;
    // With no frames recorded, each statistic comes out as 0, because quantile returns 0.0 for an
    // empty set.
    const std::vector<P>& frames = w.framePhaseTimes();
    auto stat = [&](auto get) {
        std::vector<double> v;
        v.reserve(frames.size());
        for (const P& p : frames)
            v.push_back(get(p));
        const double median = quantile(v, 0.5), p99 = quantile(v, 0.99);
        return Json{{"median", fourDigits(median)}, {"p99", fourDigits(p99)}};
    };
    summary["phase_us"] = {
        {"clock", stat([](const P& p) { return p.clock; })},
        {"input", stat([](const P& p) { return p.input; })},
        {"physics", stat([](const P& p) { return p.physics; })},
        {"start", stat([](const P& p) { return p.start; })},
        {"update", stat([](const P& p) { return p.update; })},
        {"timers", stat([](const P& p) { return p.timers; })},
        {"end_of_frame", stat([](const P& p) { return p.endOfFrame; })},
    };
    // Ranks whole-frame totals, so this p99 need not equal the sum of the phase p99s, whose peaks
    // may fall in different frames.
    summary["frame_us"] = stat([](const P& p) { return p.total(); });
}

Json summary(Session& s) {
    mv::World& w = s.world();
    // Keys print in the order they are first assigned, so moving a statement below changes the
    // output.
    Json o;
    o["scene"] = w.activeScene();
    o["frames"] = w.frameCount();
    o["time_scale"] = fourDigits(w.timeScale());
    // Counters named "group.key" are gathered into objects ("thrown": {"fruit": 31, ...}).
    Json thrown = Json::object();
    // rfind from position 0 can match only at the start, making it a prefix test; substr(7) then
    // drops "thrown.".
    for (const auto& [name, value] : w.counters())
        if (name.rfind("thrown.", 0) == 0) thrown[name.substr(7)] = value;
    o["thrown"] = std::move(thrown);
    o["alive"] = w.objectCount();
    o["rays_cast"] = w.counter("rays_cast");
    o["ray_hits"] = w.counter("ray_hits");
    o["Score"] = cutmanager::Score;
    o["timerScore"] = cutmanager::timerScore;
    o["relaxScore"] = cutmanager::relaxScore;
    const int64_t bombs = w.counter("endings.bomb"), misses = w.counter("endings.misses");
    // The timed modes end by the countdown only, and count the bonuses they started.
    const ModeInfo* mode = modeForScene(w.activeScene());
    // True only when mode is non-null, which is what allows mode->bestKey to be read below.
    const bool timed = mode && mode->countdown > 0.0f;
    const int64_t timeUps = w.counter("endings.time");
    o["games"] = bombs + misses + timeUps;
    Json endings = {{"bomb", bombs}, {"misses", misses}};
    if (timed) endings["time"] = timeUps;
    o["endings"] = std::move(endings);
    o["best"] = s.settings().getInt(timed ? mode->bestKey : keys::kClassicScore);
    if (timed) {
        o["bonuses"] = {{"freeze", w.counter("bonus.freeze")},
                        {"frenzy", w.counter("bonus.frenzy")},
                        {"double", w.counter("bonus.double")}};
        o["bomb_hits"] = w.counter("bomb_hits");
    }
    o["cuts"] = w.counter("cuts");
    o["misses"] = w.counter("misses");
    o["combos"] = {{"goodJob", w.counter("combos.goodJob")},
                   {"perfect", w.counter("combos.perfect")}};
    Json stored = Json::object();
    for (const auto& [key, value] : s.settings().all())
        stored[key] = value;
    o["stored"] = std::move(stored);
    return o;
}

std::string jsonLine(const Json& j) {
    // A stored key is whatever the settings file holds: bytes that are not UTF-8 are shown as
    // U+FFFD rather than failing the line.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string summaryJson(Session& s) {
    return jsonLine(summary(s));
}

} // namespace app
