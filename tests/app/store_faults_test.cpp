// The stored settings under the faults a player's machine has, in real bot games: a file that
// refuses every write for ten seconds, a small disk the three stores share, two copies of the
// game on one data directory, and (outside the default run) the game killed at random moments
// again and again.

#include "app/Bot.h"
#include "app/Session.h"
#include "backends/sqlite/sqlite_db.h"
#include "engine/audio_backend.h"
#include "screens/UIManager.h"
#include "screens/cutmanager.h"
#include "support/scratch_files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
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

// A small disk under every SQLite file of the process: SQLite's own file layer with each file's
// bytes counted, which refuses a write that would take them past `capacity` as a full disk
// does (SQLITE_FULL). The default file layer while it lives; the stores open through it.
class SmallDisk {
  public:
    explicit SmallDisk(int64_t capacity) : capacity(capacity) {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "mervola-small-disk";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = open;
        vfs_.xDelete = remove;
        methods_ = {};
        methods_.iVersion = 3;
        methods_.xClose = [](sqlite3_file* f) {
            sqlite3_file* r = real(f);
            return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
        };
        methods_.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
            return real(f)->pMethods->xRead(real(f), b, n, o);
        };
        methods_.xWrite = write;
        methods_.xTruncate = truncate;
        methods_.xSync = [](sqlite3_file* f, int flags) {
            return real(f)->pMethods->xSync(real(f), flags);
        };
        methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return real(f)->pMethods->xFileSize(real(f), size);
        };
        methods_.xLock = [](sqlite3_file* f, int l) {
            return real(f)->pMethods->xLock(real(f), l);
        };
        methods_.xUnlock = [](sqlite3_file* f, int l) {
            return real(f)->pMethods->xUnlock(real(f), l);
        };
        methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return real(f)->pMethods->xCheckReservedLock(real(f), out);
        };
        methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return real(f)->pMethods->xFileControl(real(f), op, arg);
        };
        methods_.xSectorSize = [](sqlite3_file* f) {
            return real(f)->pMethods->xSectorSize(real(f));
        };
        methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
            return real(f)->pMethods->xDeviceCharacteristics(real(f));
        };
        methods_.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** p) {
            return real(f)->pMethods->xShmMap(real(f), page, size, extend, p);
        };
        methods_.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
        };
        methods_.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
        methods_.xShmUnmap = [](sqlite3_file* f, int del) {
            return real(f)->pMethods->xShmUnmap(real(f), del);
        };
        methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
            return real(f)->pMethods->xFetch(real(f), o, n, p);
        };
        methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) {
            return real(f)->pMethods->xUnfetch(real(f), o, p);
        };
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~SmallDisk() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    int64_t used() const {
        std::lock_guard lock(m_);
        return used_;
    }
    int64_t peak() const {
        std::lock_guard lock(m_);
        return peak_;
    }
    // The bytes of the files whose names hold `part`.
    int64_t bytesOf(const std::string& part) const {
        std::lock_guard lock(m_);
        int64_t sum = 0;
        for (const auto& [name, bytes] : sizes_)
            if (name.find(part) != std::string::npos) sum += bytes;
        return sum;
    }

    // Writes refused to the files whose names hold `part`.
    int refusedOf(const std::string& part) const {
        std::lock_guard lock(m_);
        int sum = 0;
        for (const auto& [name, n] : refusedOf_)
            if (name.find(part) != std::string::npos) sum += n;
        return sum;
    }

    std::atomic<int64_t> capacity;
    std::atomic<int> refused{0}; // writes refused for want of room

  private:
    struct File {
        sqlite3_file base;
        SmallDisk* disk;
        const char* name; // null for a temporary file, which is not counted
    };
    static sqlite3_file* real(sqlite3_file* f) {
        return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(File));
    }
    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* out) {
        auto* disk = static_cast<SmallDisk*>(vfs->pAppData);
        auto* file = reinterpret_cast<File*>(f);
        file->base.pMethods = nullptr;
        int rc = disk->real_->xOpen(disk->real_, name, real(f), flags, out);
        if (rc != SQLITE_OK) return rc;
        file->base.pMethods = &disk->methods_;
        file->disk = disk;
        file->name = name;
        if (name) {
            sqlite3_int64 size = 0;
            real(f)->pMethods->xFileSize(real(f), &size);
            std::lock_guard lock(disk->m_);
            if (disk->sizes_.emplace(name, size).second) disk->used_ += size;
        }
        return SQLITE_OK;
    }
    static int remove(sqlite3_vfs* vfs, const char* name, int syncDir) {
        auto* disk = static_cast<SmallDisk*>(vfs->pAppData);
        int rc = disk->real_->xDelete(disk->real_, name, syncDir);
        std::lock_guard lock(disk->m_);
        if (auto it = disk->sizes_.find(name); rc == SQLITE_OK && it != disk->sizes_.end()) {
            disk->used_ -= it->second;
            disk->sizes_.erase(it);
        }
        return rc;
    }
    static int write(sqlite3_file* f, const void* data, int n, sqlite3_int64 offset) {
        auto* file = reinterpret_cast<File*>(f);
        if (!file->name) return real(f)->pMethods->xWrite(real(f), data, n, offset);
        SmallDisk& disk = *file->disk;
        std::lock_guard lock(disk.m_);
        int64_t& size = disk.sizes_[file->name];
        const int64_t grows = std::max<int64_t>(0, offset + n - size);
        if (disk.used_ + grows > disk.capacity) {
            ++disk.refused;
            ++disk.refusedOf_[std::string(file->name)];
            return SQLITE_FULL;
        }
        int rc = real(f)->pMethods->xWrite(real(f), data, n, offset);
        if (rc == SQLITE_OK) {
            size += grows;
            disk.used_ += grows;
            disk.peak_ = std::max(disk.peak_, disk.used_);
        }
        return rc;
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 to) {
        auto* file = reinterpret_cast<File*>(f);
        int rc = real(f)->pMethods->xTruncate(real(f), to);
        if (!file->name || rc != SQLITE_OK) return rc;
        SmallDisk& disk = *file->disk;
        std::lock_guard lock(disk.m_);
        int64_t& size = disk.sizes_[file->name];
        if (to < size) {
            disk.used_ -= size - to;
            size = to;
        }
        return rc;
    }

    sqlite3_vfs* real_;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods methods_{};
    mutable std::mutex m_;
    std::map<std::string, int64_t> sizes_;
    std::map<std::string, int> refusedOf_;
    int64_t used_ = 0, peak_ = 0;
};

// Rows of a table, read on a connection of the test's own.
int64_t rows(const std::string& path, const char* sql) {
    mv::sqlite::Connection db = mv::sqlite::openChecked(path, "test", 2000);
    mv::sqlite::Statement q(db, sql);
    int64_t n = q.step() ? q.integer(0) : -1;
    q.reset();
    return n;
}

// The three stores share a 2 MB disk, as on a small tmpfs. A best game's replay is many times a
// score's size: the replay store keeps to its rows, and while its write cannot land (the disk
// all but full for a while) it waits in memory and lands later; every best score and every
// board row reaches its file all the same.
TEST(StoreFaults, OnASmallDiskTheReplaysLeaveRoomForEveryScoreAndLandLater) {
    mv::test::ScratchDir dir;
    const std::string data = dir.file("data");
    SmallDisk disk(2 << 20);
    testing::internal::CaptureStderr();
    auto g = std::make_unique<BotGame>(data, 5);
    int64_t replaysPeak = 0;
    auto play = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            g->frame();
            replaysPeak = std::max(replaysPeak, disk.bytesOf("replays.db"));
        }
    };
    play(30000);
    // The disk all but fills (another program's files): room for scores, none for a replay.
    disk.capacity = disk.used() + (12 << 10);
    const int bestBefore = g->store->bestAsked;
    auto offered = [&](int score) {
        std::optional<std::string> best = g->s->replays().best(1);
        return best && best->find("\nscore " + std::to_string(score) + "\n") != std::string::npos;
    };
    // Until a game ends above the best (its replay is offered), then a while for its write.
    for (int f = 0;
         f < 60000 && (g->store->bestAsked == bestBefore || !offered(g->store->bestAsked)); f += 60)
        play(60);
    const int waitingBest = g->store->bestAsked;
    ASSERT_TRUE(offered(waitingBest)) << "the new best's replay is kept";
    // Play goes on while the worker tries to write it.
    const auto offeredAt = Clock::now();
    while (disk.refusedOf("replays.db") == 0 && Clock::now() - offeredAt < std::chrono::seconds(5))
        play(60);
    EXPECT_GT(disk.refusedOf("replays.db"), 0) << "the replay of the new best did not fit";
    EXPECT_TRUE(offered(waitingBest)) << "the replay waits in memory";
    EXPECT_LT(rows(data + "/replays.db", "SELECT score FROM replays WHERE scene = 1"), waitingBest);
    // Room again: the replay lands on a retry.
    disk.capacity = 2 << 20;
    play(20000);
    ASSERT_EQ(g->s->replays().flush(std::chrono::seconds(5)), 0u);
    const int64_t walInPlay = disk.bytesOf("replays.db-wal");
    const int finalBest = g->store->bestAsked;
    const int64_t games = g->games();
    g.reset();
    const std::string log = testing::internal::GetCapturedStderr();

    std::printf("small disk: %lld games, best %d; replays' files at most %lld KiB, disk at most "
                "%lld KiB of %lld; %d writes refused while it was full\n",
                static_cast<long long>(games), finalBest, static_cast<long long>(replaysPeak >> 10),
                static_cast<long long>(disk.peak() >> 10), static_cast<long long>(2 << 10),
                disk.refused.load());
    EXPECT_EQ(stored(data + "/settings.db", "classicScore"), finalBest) << log;
    EXPECT_EQ(rows(data + "/games.db", "SELECT count(*) FROM scores"), games) << log;
    EXPECT_EQ(rows(data + "/replays.db", "SELECT score FROM replays WHERE scene = 1"), finalBest)
        << log;
    // The database with one game a mode, compressed, and the WAL of one write at a time.
    EXPECT_LT(replaysPeak, 160 << 10);
    EXPECT_EQ(walInPlay, 0) << "the WAL is emptied after each write";
    EXPECT_NE(log.find("replays.db: cannot store the replay of a best game yet"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("lost"), std::string::npos) << log;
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
