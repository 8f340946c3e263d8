#pragma once
// One running game with its platform services: the World, the audio backend, the stored
// settings, the local game services and the ad SDK. Headless runs, tests and the window all
// drive a Session frame by frame.

#include "backends/local/config.h"
#include "engine/ad_sdk.h"
#include "engine/audio_backend.h"
#include "engine/game_services.h"
#include "engine/input.h"
#include "engine/replay_store.h"
#include "engine/settings_store.h"
#include "engine/world.h"

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace app {

class ReplayRecorder;

// A data directory's three stores, opened.
struct OpenStores {
    std::unique_ptr<mv::SettingsStore> settings;
    std::unique_ptr<mv::ReplayStore> replays;
    std::unique_ptr<mv::GameServices> services;
};

struct SessionDesc {
    uint64_t seed = 1;
    int scene = 1;
    int width = 1280, height = 720;
    // Where the settings, game-services and replay files live; empty keeps all of them in memory.
    std::string dataDir;
    // The stores of `dataDir` when they are open already (the page opens them once before its
    // first session, to check the directory): taken as they are, not opened again.
    OpenStores stores;
    mv::Config config;
    // The sound output; a recording backend when null.
    std::unique_ptr<mv::AudioBackend> audio;
    std::function<void()> vibrate;
    std::function<void()> keepAwake;
    std::function<void()> quit;
    // The seed of the first game (a replay); drawn from `seed` when absent.
    std::optional<uint64_t> gameSeed;
    // The clips are only named at first, so the session does not wait for the synthesiser; they
    // sound once addClips() has run.
    bool clipsLater = false;
};

class Session {
  public:
    // Throws mv::StoreError when the data directory cannot be used.
    explicit Session(SessionDesc desc);
    ~Session();

    // One frame of `dt` seconds (headless: 1/60).
    void step(const mv::InputState& input, double dt = 1.0 / 60.0);
    // Frames with the pointer held still at its last state (no press or release edges).
    void run(long frames);

    // Input helpers for tests: the next step() carries these edges.
    void press(float x, float y);
    void move(float x, float y);
    void release(float x, float y);
    void back();
    // Key presses: Tab (with Shift: backwards), Enter and Space.
    void tab(bool shift = false);
    void enter();
    void space();
    // Steps one frame with the pending input.
    void frame();

    mv::World& world() { return *world_; }
    mv::AudioBackend& audio() { return *audio_; }
    mv::SettingsStore& settings() { return *settings_; }
    mv::GameServices& gameServices() { return *services_; }
    mv::AdSdk& ads() { return *ads_; }
    mv::ReplayStore& replays() { return *replays_; }

    // The clips every session uses, synthesised once per process.
    static const std::vector<mv::ClipData>& clipBank();
    // The same clips' names and lengths alone (for an output that only records).
    static const std::vector<mv::ClipData>& clipLengths();
    // The session made last and still alive, or null: what the browser page asks about.
    static Session* newest();
    // Gives the world every clip of the bank it has only by name (SessionDesc::clipsLater).
    // Waits for the bank when another thread is still making it.
    void addClips();

  private:
    std::unique_ptr<mv::AudioBackend> audio_;
    std::unique_ptr<mv::SettingsStore> settings_;
    std::unique_ptr<mv::GameServices> services_;
    std::unique_ptr<mv::AdSdk> ads_;
    std::unique_ptr<mv::ReplayStore> replays_;
    std::unique_ptr<ReplayRecorder> recorder_;
    std::unique_ptr<mv::World> world_;
    mv::InputState pending_;
    bool clipsAdded_ = false;
};

// The run so far as one JSON object (deterministic for a seed, script and frame count), its
// members in the order they print.
nlohmann::ordered_json summary(Session& s);
// summary(s) as one line of JSON (jsonLine).
std::string summaryJson(Session& s);
// For --profile: adds the frame phases' medians and 99th percentiles ("phase_us") and the whole
// frame's ("frame_us"), in microseconds to four significant digits, to a summary.
void addProfile(nlohmann::ordered_json& summary, const mv::World& w);
// A JSON value as one line, with bytes that are not UTF-8 shown as U+FFFD.
std::string jsonLine(const nlohmann::ordered_json& j);

} // namespace app
