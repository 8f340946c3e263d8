// The stored settings under the faults a player's machine has, in real bot games: a file that
// refuses every write for ten seconds, two copies of the game on one data directory, and
// (outside the default run) the game killed at random moments again and again.

#include "app/Bot.h"
#include "app/Session.h"
#include "backends/sqlite/sqlite_db.h"
#include "engine/audio_backend.h"
#include "screens/UIManager.h"
#include "screens/cutmanager.h"
#include "support/scratch_files.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Sound output that keeps nothing: hundreds of thousands of frames would otherwise fill the
// recording stand-in's list of plays.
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

// Stands between the game and its store: times every call and keeps what the game asked to
// store, to be compared with what the file ends up holding.
class WatchedStore final : public mv::SettingsStore {
  public:
    explicit WatchedStore(mv::SettingsStore& inner) : inner_(inner) {}

    int getInt(std::string_view key) override {
        return timed([&] { return inner_.getInt(key); });
    }
    void setInt(std::string_view key, int value) override {
        timed([&] {
            inner_.setInt(key, value);
            return 0;
        });
    }
    int raiseInt(std::string_view key, int value) override {
        if (key == "classicScore") bestAsked = std::max(bestAsked, value);
        return timed([&] { return inner_.raiseInt(key, value); });
    }
    int addInt(std::string_view key, int by) override {
        if (key == "down_ads") adsAdded += by;
        return timed([&] { return inner_.addInt(key, by); });
    }
    std::map<std::string, int> all() override { return inner_.all(); }
    std::size_t flush(std::chrono::milliseconds limit) override { return inner_.flush(limit); }

    // Time spent in the store during the current frame.
    void beginFrame() { frame_ = Clock::duration::zero(); }
    Clock::duration frameTime() const { return frame_; }

    int bestAsked = 0; // the highest best the game stored
    int adsAdded = 0;  // what the game added to "down_ads"

  private:
    template <class F> int timed(F f) {
        auto t0 = Clock::now();
        int v = f();
        frame_ += Clock::now() - t0;
        return v;
    }

    mv::SettingsStore& inner_;
    Clock::duration frame_{};
};

struct BotGame {
    std::unique_ptr<app::Session> s;
    std::unique_ptr<WatchedStore> store;
    app::Bot bot;
    Clock::duration slowestStoreFrame{};

    BotGame(const std::string& dataDir, uint64_t seed) : bot(seed) {
        app::SessionDesc d;
        d.scene = 1;
        d.seed = seed;
        d.dataDir = dataDir;
        d.audio = std::make_unique<SilentAudio>();
        s = std::make_unique<app::Session>(std::move(d));
        store = std::make_unique<WatchedStore>(s->settings());
        s->world().services().settings = store.get();
    }
    void frame() {
        store->beginFrame();
        s->step(bot.next(s->world()));
        slowestStoreFrame = std::max(slowestStoreFrame, store->frameTime());
    }
    int64_t games() const {
        return s->world().counter("endings.bomb") + s->world().counter("endings.misses");
    }
};

// What the file holds, read on a connection of the test's own.
int stored(const std::string& path, const char* key) {
    mv::sqlite::Connection db = mv::sqlite::openChecked(path, "test", 2000);
    mv::sqlite::Statement q(db, "SELECT value FROM settings WHERE key = ?1");
    q.bind(1, std::string_view(key));
    int v = q.step() ? static_cast<int>(q.integer(0)) : 0;
    q.reset();
    return v;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

TEST(StoreFaults, ABotGameKeepsEveryBestThroughTenSecondsOfRefusedWrites) {
    mv::test::ScratchDir dir;
    const std::string data = dir.file("data");
    const std::string file = data + "/settings.db";
    BotGame g(data, 5);
    // Another program takes the write lock before the first game scores and keeps it for ten
    // seconds of wall time: every write of the game fails in that time.
    mv::sqlite::Connection other = mv::sqlite::openChecked(file, "test", 1000);
    other.exec("BEGIN EXCLUSIVE");
    testing::internal::CaptureStderr();
    const auto lockedAt = Clock::now();
    long frames = 0;
    while (Clock::now() - lockedAt < std::chrono::seconds(10)) {
        g.frame();
        ++frames;
    }
    const int bestDuringLock = g.store->bestAsked;
    const int64_t gamesDuringLock = g.games();
    EXPECT_EQ(g.s->settings().getInt("classicScore"), bestDuringLock) << "the game sees its best";
    other.exec("COMMIT");
    EXPECT_EQ(stored(file, "classicScore"), 0) << "nothing could be written under the lock";

    // The writes land on a retry soon after the lock is gone (every 250 ms), with play going on.
    // The bound leaves room for a loaded machine and a sanitizer build's slower frames.
    const auto released = Clock::now();
    while (stored(file, "classicScore") != g.store->bestAsked &&
           Clock::now() - released < std::chrono::seconds(3))
        g.frame();
    EXPECT_EQ(stored(file, "classicScore"), g.store->bestAsked);
    EXPECT_LT(Clock::now() - released, std::chrono::milliseconds(2000));
    for (int i = 0; i < 20000; ++i)
        g.frame();
    const int finalBest = g.store->bestAsked;
    const int ads = g.store->adsAdded;
    g.s.reset();
    std::string log = testing::internal::GetCapturedStderr();

    std::printf("refused writes: %ld frames, %lld games in the 10 s lock, best %d then %d; "
                "slowest frame in the store %.2f ms\n",
                frames, static_cast<long long>(gamesDuringLock), bestDuringLock, finalBest,
                ms(g.slowestStoreFrame));
    EXPECT_GT(bestDuringLock, 0) << "the bot scored while the file was locked";
    EXPECT_GT(gamesDuringLock, 2);
#ifdef __SANITIZE_ADDRESS__
    // A sanitizer build runs several times slower; the 20 ms budget is the release build's.
    EXPECT_LT(g.slowestStoreFrame, std::chrono::milliseconds(80));
#else
    EXPECT_LT(g.slowestStoreFrame, std::chrono::milliseconds(20));
#endif
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find(file), std::string::npos) << log;
    EXPECT_EQ(stored(file, "classicScore"), finalBest);
    EXPECT_EQ(stored(file, "down_ads"), ads);
}

// A kill lands between any two frames: at the end of every frame the file must already hold
// the best the live score has reached (unless the double-score display stands, which holds the
// best back until it closes).
TEST(StoreFaults, TheBestIsInTheFileAtTheEndOfTheFrameThatSetsIt) {
    mv::test::ScratchDir dir;
    const std::string data = dir.file("data");
    BotGame g(data, 11);
    mv::sqlite::Connection reader = mv::sqlite::openChecked(data + "/settings.db", "test", 1000);
    mv::sqlite::Statement best(reader, "SELECT value FROM settings WHERE key = 'classicScore'");
    int checked = 0, raised = 0, last = 0;
    for (int f = 0; f < 40000; ++f) {
        g.frame();
        // Found again every frame: Retry rebuilds the scene.
        auto* ui = g.s->world().findObjectOfType<UIManager>();
        ASSERT_NE(ui, nullptr);
        if (ui->dbObject && ui->dbObject->activeInHierarchy()) continue;
        int inFile = best.step() ? static_cast<int>(best.integer(0)) : 0;
        best.reset();
        ASSERT_GE(inFile, cutmanager::Score) << "frame " << f;
        raised += inFile > last;
        last = inFile;
        ++checked;
    }
    EXPECT_GT(raised, 100) << "the best rose often enough to mean something";
    EXPECT_GT(checked, 20000);
}

// Two copies of the game on one data directory, started together with different seeds.
TEST(StoreFaults, TwoProcessesOnOneDirectoryKeepTheGreaterBestAndEveryCount) {
    mv::test::ScratchDir dir;
    const std::string data = dir.file("data");
    struct Outcome {
        int best = 0, ads = 0;
    };
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    pid_t pids[2];
    for (int i = 0; i < 2; ++i) {
        pids[i] = fork();
        if (pids[i] == 0) {
            close(results[0]);
            Outcome o;
            try {
                BotGame g(data, 5 + static_cast<uint64_t>(i));
                for (int f = 0; f < 150000; ++f)
                    g.frame();
                o = {g.store->bestAsked, g.store->adsAdded};
            } catch (const std::exception& e) {
                std::fprintf(stderr, "child %d: %s\n", i, e.what());
                _exit(99);
            }
            // The session's end (the last writes) has happened before the parent reads.
            _exit(write(results[1], &o, sizeof o) == sizeof o ? 0 : 2);
        }
    }
    close(results[1]);
    Outcome o[2];
    for (int i = 0; i < 2; ++i) {
        int status = 0;
        waitpid(pids[i], &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "child " << i << ": status " << status;
    }
    for (Outcome& each : o)
        ASSERT_EQ(read(results[0], &each, sizeof each), static_cast<ssize_t>(sizeof each));
    close(results[0]);

    const std::string file = data + "/settings.db";
    std::printf("two processes: bests %d and %d, down_ads +%d and +%d; stored %d and %d\n",
                o[0].best, o[1].best, o[0].ads, o[1].ads, stored(file, "classicScore"),
                stored(file, "down_ads"));
    EXPECT_NE(o[0].best, o[1].best) << "the seeds should give different bests";
    EXPECT_EQ(stored(file, "classicScore"), std::max(o[0].best, o[1].best));
    EXPECT_EQ(stored(file, "down_ads"), o[0].ads + o[1].ads);
}

// The headless game killed with SIGKILL at random moments, hundreds of times, two copies at
// once on one data directory: both files pass integrity_check after every kill and the stored
// best never falls. About a minute; outside the default run (ctest -L crash).
TEST(DISABLED_CrashSafety, KilledAtRandomMomentsTheFilesStaySoundAndTheBestNeverFalls) {
    constexpr int kRounds = 150; // two kills each
    mv::test::ScratchDir dir;
    const std::string data = dir.file("data");
    std::filesystem::create_directories(data);
    std::mt19937 rng(20261223);
    std::uniform_int_distribution<int> moment(5, 700); // ms after the start

    auto start = [&](int seed) {
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::string s = std::to_string(seed);
            execl(MERVOLA_BINARY, MERVOLA_BINARY, "--headless", "--autoplay", "--scene", "1",
                  "--frames", "2000000", "--seed", s.c_str(), "--data-dir", data.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    };
    auto check = [&](const char* name) {
        mv::sqlite::Connection db = mv::sqlite::openChecked(data + "/" + name, "test", 2000);
        mv::sqlite::Statement q(db, "PRAGMA integrity_check");
        std::string answer = q.step() ? q.text(0) : "no answer";
        q.reset();
        return answer;
    };

    int killed = 0, best = 0, rises = 0;
    for (int round = 0; round < kRounds; ++round) {
        pid_t pids[2] = {start(2 * round), start(2 * round + 1)};
        int at[2] = {moment(rng), moment(rng)};
        auto began = Clock::now();
        for (int i : {at[0] < at[1] ? 0 : 1, at[0] < at[1] ? 1 : 0}) {
            std::this_thread::sleep_until(began + std::chrono::milliseconds(at[i]));
            kill(pids[i], SIGKILL);
        }
        for (pid_t pid : pids) {
            int status = 0;
            waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the game ended with "
                                             << WEXITSTATUS(status) << " before its kill";
            ++killed;
        }
        // Both files may not exist yet when the kills came early in the start.
        for (const char* name : {"settings.db", "games.db"}) {
            if (std::filesystem::exists(data + "/" + name)) {
                ASSERT_EQ(check(name), "ok") << name << " after round " << round;
            }
        }
        if (std::filesystem::exists(data + "/settings.db")) {
            int now = stored(data + "/settings.db", "classicScore");
            ASSERT_GE(now, best) << "round " << round;
            rises += now > best;
            best = now;
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(data))
        EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos)
            << entry.path();
    std::printf("crash safety: %d kills, integrity_check ok after each of %d rounds, best rose "
                "%d times to %d and never fell\n",
                killed, kRounds, rises, best);
    EXPECT_GT(rises, 0);
}

} // namespace
