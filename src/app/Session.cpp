#include "app/Session.h"

#include "app/Replay.h"
#include "app/rules_version.h"
#include "art/sound_bank.h"
#include "art/synth.h"
#include "backends/bullet/bullet_physics.h"
#ifdef MERVOLA_ONLINE
#include "backends/curl/online_game_services.h"
#endif
#include "backends/local/memory_settings.h"
#include "backends/local/recording_audio.h"
#ifdef MERVOLA_ONLINE
#include "backends/sodium/identity.h"
#endif
#include "backends/sqlite/local_game_services.h"
#include "backends/sqlite/replay_store.h"
#ifdef MERVOLA_ONLINE
#include "backends/sqlite/sqlite_outbox.h"
#endif
#include "backends/sqlite/sqlite_settings.h"
#include "content/content.h"
#include "engine/render_frame.h"
#include "state/gameSeed.h"
#include "state/statics.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace app {

namespace fs = std::filesystem;

const std::vector<mv::ClipData>& Session::clipBank() {
    static const std::vector<mv::ClipData> clips = mv::synthesizeClips();
    return clips;
}

namespace {
std::atomic<Session*> newestSession{nullptr};

#ifdef MERVOLA_ONLINE
// The online boards around the local services: the player's key and the outbox live in the data
// directory beside the local files.
std::unique_ptr<mv::GameServices> goOnline(std::unique_ptr<mv::GameServices> local,
                                           const std::string& dir, const mv::Config& config) {
    std::string error;
    std::optional<mv::Identity> id =
        mv::Identity::openOrCreate((fs::path(dir) / "identity.key").string(), error);
    if (!id) throw mv::StoreError(error);
    auto identity = std::make_shared<mv::Identity>(std::move(*id));
    mv::OnlineServicesDesc d;
    d.url = config.servicesUrl;
    d.name = config.playerName.empty() ? "Player " + identity->playerId().substr(0, 6)
                                       : config.playerName;
    d.rulesVersion = kRulesVersion;
    d.local = std::move(local);
    d.outbox = mv::openSqliteOutbox((fs::path(dir) / "outbox.db").string());
    d.signer.playerId = identity->playerId();
    d.signer.publicKey = identity->publicKeyHex();
    d.signer.sign = [identity](std::string_view method, std::string_view path, int64_t timestamp,
                               std::string_view nonce, std::string_view body) {
        return identity->sign(mv::signedText(method, path, timestamp, nonce, body));
    };
    d.signer.nonce = mv::randomHex16;
    return mv::openOnlineGameServices(std::move(d));
}
#else
// The browser build has no HTTP client of its own: its boards stay on the device.
std::unique_ptr<mv::GameServices> goOnline(std::unique_ptr<mv::GameServices> local,
                                           const std::string&, const mv::Config&) {
    std::fprintf(stderr, "mervola: online boards are not in this build; the boards stay local\n");
    return local;
}
#endif

} // namespace

Session* Session::newest() {
    return newestSession.load();
}

const std::vector<mv::ClipData>& Session::clipLengths() {
    static const std::vector<mv::ClipData> clips = mv::clipLengths();
    return clips;
}

void Session::addClips() {
    if (clipsAdded_) return;
    clipsAdded_ = true;
    // An output that only records what is played needs each clip's name and length: the
    // synthesis, the larger part of a headless start-up, is left out for it.
    for (const mv::ClipData& c : audio_->soundsClips() ? clipBank() : clipLengths())
        world_->addClip(c);
}

Session::Session(SessionDesc desc) {
    resetProcessState();
    audio_ = desc.audio ? std::move(desc.audio) : mv::makeRecordingAudio();
    if (desc.dataDir.empty()) {
        // Nothing of the session is kept: no directory is needed, none is left behind.
        settings_ = mv::makeMemorySettings();
        replays_ = makeMemoryReplays();
        services_ = mv::makeMemoryGameServices(desc.config.services);
    } else {
        const std::string& dir = desc.dataDir;
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec)
            throw mv::StoreError(dir + ": cannot create the data directory (" + ec.message() + ")");
        OpenStores& open = desc.stores;
        settings_ = open.settings
                        ? std::move(open.settings)
                        : mv::openSqliteSettings((fs::path(dir) / "settings.db").string());
        replays_ = open.replays ? std::move(open.replays)
                                : mv::openSqliteReplays((fs::path(dir) / "replays.db").string());
        services_ = open.services ? std::move(open.services)
                                  : mv::openLocalGameServices((fs::path(dir) / "games.db").string(),
                                                              desc.config.services);
        // The online boards keep the player's key and the outbox beside: a session that keeps
        // nothing does not go online.
        if (!desc.config.servicesUrl.empty())
            services_ = goOnline(std::move(services_), dir, desc.config);
    }
    recorder_ = std::make_unique<ReplayRecorder>(replays_.get(), services_.get());
    ads_ = std::make_unique<mv::AdSdk>(desc.config.adsEnabled);

    mv::WorldDesc wd;

    wd.physics = mv::makeBulletPhysics();
    wd.seed = desc.seed;
    wd.screenWidth = desc.width;
    wd.screenHeight = desc.height;
    wd.registry = &content::registry();
    wd.audio = audio_.get();
    wd.services.settings = settings_.get();
    wd.services.gameServices = services_.get();
    wd.services.ads = ads_.get();
    wd.services.vibrate = std::move(desc.vibrate);
    wd.services.keepAwake = std::move(desc.keepAwake);
    wd.services.quit = std::move(desc.quit);
    wd.services.bannerUnitId = desc.config.bannerUnitId;
    wd.services.interstitialUnitId = desc.config.interstitialUnitId;
    world_ = std::make_unique<mv::World>(std::move(wd));
    if (desc.clipsLater) {
        for (const char* name : mv::clips::kAll)
            world_->declareClip(name);
    } else {
        addClips();
    }
    gameSeed::given = desc.gameSeed;
    world_->loadSceneNow(desc.scene);
    newestSession = this;
}

Session::~Session() {
    Session* self = this;
    newestSession.compare_exchange_strong(self, nullptr);
    world_.reset();
    // Writes that are waiting (a full disk, another program's lock) get one bounded wait
    // between them; whatever is still not stored is reported in one line per file.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    auto left = [&] {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now()));
    };
    if (settings_) settings_->flush(left());
    if (services_) services_->flush(left());
    services_.reset();
    if (replays_) replays_->flush(left());
    replays_.reset();
}

void Session::step(const mv::InputState& input, double dt) {
    mv::InputState in = input;
    // A full-screen ad takes the pointer and the keys: once its delay is over, a tap on its
    // close button or its call to action, Escape or Enter closes it; nothing reaches the game
    // beneath.
    if (mv::InterstitialAd* ad = ads_->interstitial(); ad && ad->showing()) {
        const int W = world_->screenWidth(), H = world_->screenHeight();
        mv::PixelRect close = mv::interstitialCloseRect(W, H);
        mv::PixelRect action = mv::interstitialActionRect(W, H);
        bool tapped = in.released && (close.contains(in.pointer.x, in.pointer.y) ||
                                      action.contains(in.pointer.x, in.pointer.y));
        if (ad->closable() && (tapped || in.backReleased || in.enterPressed)) ad->close();
        in.pressed = in.released = in.held = false;
        in.backReleased = in.tabPressed = in.enterPressed = in.spacePressed = false;
    }
    recorder_->before(*world_, in, dt);
    world_->step(dt, in);
    recorder_->after(*world_);
    ads_->update(world_->realtime());
}

void Session::run(long frames) {
    for (long i = 0; i < frames; ++i)
        frame();
}

void Session::press(float x, float y) {
    pending_.pointer = {x, y};
    pending_.pressed = true;
    pending_.held = true;
}

void Session::move(float x, float y) {
    pending_.pointer = {x, y};
}

void Session::release(float x, float y) {
    pending_.pointer = {x, y};
    pending_.released = true;
    pending_.held = false;
}

void Session::back() {
    pending_.backReleased = true;
}

void Session::tab(bool shift) {
    pending_.tabPressed = true;
    pending_.shiftHeld = shift;
}

void Session::enter() {
    pending_.enterPressed = true;
}

void Session::space() {
    pending_.spacePressed = true;
}

void Session::frame() {
    step(pending_);
    // Edges last one frame; position and button stay.
    pending_.pressed = pending_.released = pending_.backReleased = false;
    pending_.tabPressed = pending_.shiftHeld = pending_.enterPressed = pending_.spacePressed =
        false;
}

} // namespace app
