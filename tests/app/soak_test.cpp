// Two hundred Classic games and fifty of each timed mode in one process, played by the bot
// from start to results screen and retried: nothing faults (run it under the sanitizers), every
// game ends, and the resident memory stays flat once the first games have warmed every cache up.

#include "app/Bot.h"
#include "app/Session.h"
#include "blade/timeController.h"
#include "engine/audio_backend.h"
#include "state/modes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed blocks in a quarantine before reusing them, 256 MB of it by
// default, and the resident size would count its filling up as growth of the game. In this
// test binary it holds 8 MB (still many frames' worth of freed blocks for catching a use
// after free), and it is drained before each reading. ASAN_OPTIONS overrides this.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=8";
}
extern "C" void __sanitizer_purge_allocator();
#endif

namespace {

long residentBytes() {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_purge_allocator();
#endif
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Sound output that keeps nothing: the recording stand-in lists every play, which over two
// hundred games is memory of the test's own, not of the game.
class SilentAudio final : public mv::AudioBackend {
  public:
    bool available() const override { return true; }
    mv::ClipHandle addClip(const mv::ClipData&) override { return clips_++; }
    mv::VoiceHandle play(mv::ClipHandle, float, bool) override { return voices_++; }
    void setVolume(mv::VoiceHandle, float) override {}
    void pause(mv::VoiceHandle) override {}
    void resume(mv::VoiceHandle) override {}
    void stop(mv::VoiceHandle) override {}
    void update(double) override {}

  private:
    int clips_ = 0, voices_ = 0;
};

double megabytes(long bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

TEST(DISABLED_Soak, TwoHundredBotGames) {
    constexpr int64_t kGames = 200;
    constexpr int64_t kWarmGames = 20;
    // About 25 minutes of play per game: a bot that stops ending games fails here, it does
    // not run for ever.
    constexpr long kMaxFrames = kGames * 25 * 60 * 60;

    app::SessionDesc d;
    d.scene = 1;
    d.seed = 20;
    d.audio = std::make_unique<SilentAudio>();
    app::Session s(std::move(d));
    app::Bot bot(20);
    auto games = [&] {
        return s.world().counter("endings.bomb") + s.world().counter("endings.misses");
    };

    const auto began = std::chrono::steady_clock::now();
    long frames = 0, warm = 0;
    while (games() < kGames && frames < kMaxFrames) {
        s.step(bot.next(s.world()));
        ++frames;
        if (warm == 0 && games() >= kWarmGames) warm = residentBytes();
    }
    const long end = residentBytes();
    // The last ending's chain counts it for advertising 1.5 s later: let it run.
    for (int i = 0; i < 100; ++i)
        s.step(bot.next(s.world()));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    std::printf("soak: %lld games (%lld by a bomb) in %ld frames, %.1f s; resident %.1f MB after "
                "game %lld, "
                "%.1f MB at the end\n",
                static_cast<long long>(games()),
                static_cast<long long>(s.world().counter("endings.bomb")), frames, seconds,
                megabytes(warm), static_cast<long long>(kWarmGames), megabytes(end));
    RecordProperty("frames", static_cast<int>(frames));
    RecordProperty("residentAfterWarmKB", static_cast<int>(warm / 1024));
    RecordProperty("residentAtEndKB", static_cast<int>(end / 1024));
    ASSERT_EQ(games(), kGames) << "the bot stopped finishing games";
    EXPECT_EQ(s.settings().getInt("down_ads"), s.world().counter("endings.misses"))
        << "each game lost by misses counted once";
    EXPECT_LT(end - warm, 8L * 1024 * 1024)
        << "resident memory grew by " << megabytes(end - warm) << " MB";
}

// The timed modes: fifty bot games each of Arcade and Relax, ended by the countdown, with
// their bonuses, in one process.
TEST(DISABLED_Soak, FiftyTimedBotGamesPerMode) {
    constexpr int64_t kGames = 50;
    for (int scene : {2, 3}) {
        app::SessionDesc d;
        d.scene = scene;
        d.seed = 21;
        d.audio = std::make_unique<SilentAudio>();
        app::Session s(std::move(d));
        app::Bot bot(21);
        auto games = [&] { return s.world().counter("endings.time"); };
        // A game is its countdown, the freezes that halt it, the opening and the retry: well
        // under twice the countdown.
        const long maxFrames = kGames * (scene == 2 ? 200 : 320) * 60;
        long frames = 0, warm = 0;
        int best = 0;
        while (games() < kGames && frames < maxFrames) {
            s.step(bot.next(s.world()));
            ++frames;
            // The best is stored whenever the score is on show, that is while no double-score
            // total is.
            auto* blade = s.world().findObjectOfType<timeController>();
            if (!blade || !blade->doubleCanvas || !blade->doubleCanvas->activeInHierarchy())
                best = std::max(best, *modeForScene(scene)->score);
            if (warm == 0 && games() >= 10) warm = residentBytes();
        }
        const long end = residentBytes();
        for (int i = 0; i < 300; ++i) // the last chain's ads count comes 3.5 s after time up
            s.step(bot.next(s.world()));
        std::printf("soak: scene %d, %lld games in %ld frames; %lld freezes, %lld frenzies, %lld "
                    "double scores; resident %.1f MB after game 10, %.1f MB at the end\n",
                    scene, static_cast<long long>(games()), frames,
                    static_cast<long long>(s.world().counter("bonus.freeze")),
                    static_cast<long long>(s.world().counter("bonus.frenzy")),
                    static_cast<long long>(s.world().counter("bonus.double")), megabytes(warm),
                    megabytes(end));
        ASSERT_EQ(games(), kGames) << "the bot stopped finishing games in scene " << scene;
        EXPECT_EQ(s.settings().getInt("timecounter_ads"), kGames);
        EXPECT_EQ(s.settings().getInt(modeForScene(scene)->bestKey), best);
        EXPECT_GT(s.world().counter("bonus.freeze"), 0);
        EXPECT_GT(s.world().counter("bonus.frenzy"), 0);
        EXPECT_GT(s.world().counter("bonus.double"), 0);
        EXPECT_LT(end - warm, 8L * 1024 * 1024)
            << "resident memory grew by " << megabytes(end - warm) << " MB";
    }
}

} // namespace
