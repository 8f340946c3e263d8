// Local game services: one row per reported score and the achievements' unlock times in an
// SQLite file of their own. The game reports from its frame loop, so writes go to a queue that
// one worker thread commits on a connection of its own; the screens' reads use a second
// connection, never wait for the worker's transactions (WAL readers see the last commit), and
// add what still waits in memory. A batch that cannot be written (a lock held by another
// program, a full disk) waits in memory and is tried again until the object is destroyed.

#include "backends/sqlite/local_game_services.h"

#include "backends/sqlite/sqlite_db.h"
#include "engine/game_services.h"
#include "engine/settings_store.h"
#include "engine/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

namespace mv {

namespace {

constexpr const char* kWhat = "game services";

// The worker's wait on another program's lock before it logs and tries again. It keeps trying
// until the object is destroyed, then gives up after one more wait, losing the batch.
constexpr int kWriterBusyTimeoutMs = 250;
// The pause between two tries of a batch that failed for another reason (a full disk).
constexpr auto kRetryPause = std::chrono::milliseconds(500);
// The screens read on the game's thread: they do not wait long for a file being recovered.
constexpr int kReaderBusyTimeoutMs = 20;

// Version 1 keeps one row per game; version 0 files kept one per cut, each with the running
// score. A game's rows are a run of rising scores on one board, so its last row is its
// highest: every row followed on its board by a higher one goes.
void keepEachGamesHighestRow(const sqlite::Connection& db, int fromVersion) {
    if (fromVersion >= 1) return;
    db.exec("DELETE FROM scores WHERE rowid IN ("
            "SELECT r FROM (SELECT rowid AS r, score, "
            "lead(score) OVER (PARTITION BY board ORDER BY rowid) AS next FROM scores) "
            "WHERE next > score)");
}

const std::vector<sqlite::TableShape> kServiceTables = {
    {.name = "scores",
     .columns = {{.name = "board", .type = "TEXT", .notNull = true},
                 {.name = "score", .type = "INTEGER", .notNull = true},
                 {.name = "time", .type = "INTEGER", .notNull = true}},
     .createSql = "CREATE TABLE IF NOT EXISTS scores("
                  "board TEXT NOT NULL, score INTEGER NOT NULL, time INTEGER NOT NULL);"
                  "CREATE INDEX IF NOT EXISTS scores_by_board ON scores(board, score DESC, time)"},
    {.name = "achievements",
     .columns = {{.name = "id", .type = "TEXT", .primaryKey = true},
                 {.name = "unlocked", .type = "INTEGER", .notNull = true}},
     .createSql = "CREATE TABLE IF NOT EXISTS achievements("
                  "id TEXT PRIMARY KEY, unlocked INTEGER NOT NULL)"},
};

const sqlite::Schema kServicesSchema = {
    .version = 1, .tables = kServiceTables, .migrate = keepEachGamesHighestRow};

int64_t systemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "YYYY-MM-DD HH:MM" in local time.
std::string localDate(int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
    return text;
}

std::vector<std::string> orderedNames(const ServiceIdMap& ids,
                                      const std::vector<std::string>& order) {
    std::vector<std::string> names;
    auto listed = [&](const std::string& n) {
        return std::find(names.begin(), names.end(), n) != names.end();
    };
    for (const std::string& n : order)
        if (ids.count(n) && !listed(n)) names.push_back(n);
    for (const auto& [n, id] : ids)
        if (!listed(n)) names.push_back(n);
    return names;
}

std::string_view idOf(const ServiceIdMap& ids, std::string_view name) {
    auto it = ids.find(name);
    return it == ids.end() ? std::string_view() : std::string_view(it->second);
}

// What the file-backed and the in-memory services share: the names and ids from the config,
// the clock, and the one line that tells of a name the config does not know.
class NamedGameServices : public GameServices {
  public:
    NamedGameServices(ServiceIds ids, ServicesClock clock)
        : ids_(std::move(ids)), clock_(clock ? std::move(clock) : ServicesClock(systemSeconds)),
          boardNames_(orderedNames(ids_.leaderboards, ids_.leaderboardOrder)),
          achievementNames_(orderedNames(ids_.achievements, ids_.achievementOrder)) {}

    void initialise() override { initialised_ = true; }
    bool isInitialised() const override { return initialised_; }

    std::string_view leaderboardId(std::string_view name) const override {
        return idOf(ids_.leaderboards, name);
    }
    std::string_view achievementId(std::string_view name) const override {
        return idOf(ids_.achievements, name);
    }
    std::vector<std::string> leaderboardNames() const override { return boardNames_; }

  protected:
    // The board's id, or empty (and one line) for a board the config does not name.
    std::string_view knownBoard(std::string_view leaderboardName, int64_t score) const {
        std::string_view id = leaderboardId(leaderboardName);
        if (id.empty())
            std::fprintf(stderr, "mervola: unknown leaderboard \"%.*s\"; score %lld ignored\n",
                         static_cast<int>(leaderboardName.size()), leaderboardName.data(),
                         static_cast<long long>(score));
        return id;
    }
    // The achievement's id, or empty (and one line) for one the config does not name.
    std::string_view knownAchievement(std::string_view achievementName) const {
        std::string_view id = achievementId(achievementName);
        if (id.empty())
            std::fprintf(stderr, "mervola: unknown achievement \"%.*s\" ignored\n",
                         static_cast<int>(achievementName.size()), achievementName.data());
        return id;
    }

    ServiceIds ids_;
    ServicesClock clock_;
    std::vector<std::string> boardNames_, achievementNames_;

  private:
    std::atomic<bool> initialised_{false};
};

class LocalGameServices final : public NamedGameServices {
  public:
    LocalGameServices(const std::string& path, ServiceIds ids, ServicesClock clock) try
        : NamedGameServices(std::move(ids), std::move(clock)), path_(path),
          opened_(sqlite::openStore(path, kWhat, kServicesSchema, nullptr)), reader_(opened_.db),
          newer_(opened_.newer),
          // Ties go to the earlier score; rowid settles scores stamped in the same second.
          bestQuery_(reader_, "SELECT score, time, rowid FROM scores WHERE board = ?1 "
                              "ORDER BY score DESC, time ASC, rowid ASC LIMIT ?2"),
          unlockedQuery_(reader_, "SELECT id, unlocked FROM achievements"),
          writer_(sqlite::openChecked(path, kWhat, kWriterBusyTimeoutMs)),
          // A batch's transaction ends are prepared once, so that a game's writes parse no SQL.
          begin_(writer_, "BEGIN IMMEDIATE"), commit_(writer_, "COMMIT"),
          insertScore_(writer_, "INSERT INTO scores(board, score, time) VALUES(?1, ?2, ?3)"),
          // The first unlock's time stays: a second unlock of the same id changes nothing.
          insertUnlock_(writer_, "INSERT INTO achievements(id, unlocked) VALUES(?1, ?2) "
                                 "ON CONFLICT(id) DO NOTHING"),
          worker_((prepareConnections(), startWorker())) {
    } catch (const sqlite::Failure& e) {
        throw StoreError(path + ": cannot open " + kWhat + " file: " + e.what());
    }

    ~LocalGameServices() override {
        if constexpr (!kHasThreads) {
            std::unique_lock lock(queueMutex_);
            stopping_ = true;
            writeBatch(lock);
            return;
        }
        {
            std::lock_guard lock(queueMutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }

    void reportScore(std::string_view leaderboardName, int64_t score) override {
        const std::string_view id = knownBoard(leaderboardName, score);
        if (id.empty()) return;
        enqueue({.kind = Write::Kind::Score, .id = id, .score = score, .time = clock_()});
    }

    void unlock(std::string_view achievementName) override {
        const std::string_view id = knownAchievement(achievementName);
        if (id.empty()) return;
        enqueue({.kind = Write::Kind::Unlock, .id = id, .time = clock_()});
    }

    std::vector<LeaderboardEntry> best(const std::string& leaderboardName, int count) override {
        std::vector<LeaderboardEntry> entries;
        const std::string_view id = leaderboardId(leaderboardName);
        if (id.empty() || count <= 0) return entries;
        struct Row {
            int64_t score, time, order;
        };
        std::vector<Row> rows;
        {
            // The worker commits under this lock too, so a batch is either in the file or in
            // memory here, never in both or neither.
            std::lock_guard lock(queueMutex_);
            try {
                bestQuery_.bind(1, id).bind(2, static_cast<int64_t>(count));
                while (bestQuery_.step())
                    rows.push_back(
                        {bestQuery_.integer(0), bestQuery_.integer(1), bestQuery_.integer(2)});
                bestQuery_.reset();
            } catch (const sqlite::Failure& e) {
                std::fprintf(stderr, "mervola: %s: cannot read leaderboard %.*s: %s\n",
                             path_.c_str(), static_cast<int>(id.size()), id.data(), e.what());
            }
            // Scores still waiting to be written are newer than every row in the file.
            int64_t waiting = std::numeric_limits<int64_t>::max() / 2;
            forEachWaiting([&](const Write& w) {
                if (w.kind == Write::Kind::Score && w.id == id)
                    rows.push_back({w.score, w.time, ++waiting});
            });
        }
        // Ties go to the earlier score; the file's rows come before those still waiting.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            return a.score != b.score ? a.score > b.score : a.time < b.time;
        });
        if (rows.size() > static_cast<std::size_t>(count))
            rows.resize(static_cast<std::size_t>(count));
        for (const Row& r : rows)
            entries.push_back({r.score, localDate(r.time), r.order});
        return entries;
    }

    std::vector<AchievementState> achievements() override {
        std::map<std::string, int64_t> unlocked;
        {
            std::lock_guard lock(queueMutex_);
            try {
                while (unlockedQuery_.step())
                    unlocked[unlockedQuery_.text(0)] = unlockedQuery_.integer(1);
                unlockedQuery_.reset();
            } catch (const sqlite::Failure& e) {
                std::fprintf(stderr, "mervola: %s: cannot read achievements: %s\n", path_.c_str(),
                             e.what());
            }
            // The first unlock's time stays, as the file keeps it.
            forEachWaiting([&](const Write& w) {
                if (w.kind == Write::Kind::Unlock) unlocked.emplace(w.id, w.time);
            });
        }
        std::vector<AchievementState> states;
        for (const std::string& name : achievementNames_) {
            AchievementState s{.name = name, .id = std::string(idOf(ids_.achievements, name))};
            if (auto it = unlocked.find(s.id); it != unlocked.end()) {
                s.unlocked = true;
                s.date = localDate(it->second);
            }
            states.push_back(std::move(s));
        }
        return states;
    }

    std::size_t flush(std::chrono::milliseconds limit) override {
        std::unique_lock lock(queueMutex_);
        if constexpr (kHasThreads)
            drained_.wait_for(lock, limit, [&] { return queue_.empty() && inFlight_.empty(); });
        else
            writeBatch(lock);
        return queue_.size() + inFlight_.size();
    }

  private:
    struct Write {
        enum class Kind { Score, Unlock } kind;
        std::string_view id; // in ids_, which outlives every write
        int64_t score = 0;
        int64_t time = 0; // seconds since the epoch, taken when the game made the call
    };

    void enqueue(const Write& write) {
        {
            std::unique_lock lock(queueMutex_);
            queue_.push_back(write);
            if constexpr (!kHasThreads) writeBatch(lock);
        }
        wake_.notify_one();
    }

    // Under queueMutex_: every write the file does not hold yet, oldest first.
    template <class F> void forEachWaiting(F f) const {
        for (const Write& w : kept_)
            f(w);
        for (const Write& w : inFlight_)
            f(w);
        for (const Write& w : queue_)
            f(w);
    }

    void prepareConnections() {
        sqlite3_busy_timeout(reader_.get(), kReaderBusyTimeoutMs);
        // Checkpoints run after a commit, outside the lock the screens read under.
        writer_.exec("PRAGMA wal_autocheckpoint=0");
    }

    // Without threads there is no worker: the caller writes (writeBatch).
    std::thread startWorker() {
        if constexpr (!kHasThreads) return {};
        return std::thread([this] { serve(); });
    }

    // The worker: takes everything queued so far and commits it as one transaction. A batch
    // that fails stays in `inFlight_` (the screens still see it) and is tried again with what
    // has been queued since.
    void serve() {
        std::unique_lock lock(queueMutex_);
        for (;;) {
            if (!failing_)
                wake_.wait(lock, [&] { return !queue_.empty() || stopping_; });
            else
                wake_.wait_for(lock, kRetryPause, [&] { return stopping_; });
            if (!writeBatch(lock)) return;
        }
    }

    // One turn of the worker, under queueMutex_ (`lock`); without threads, the caller's after
    // each write it queues, so that a batch is one write and one that fails is tried again with
    // the next. False when nothing was left to write or the store is stopping after a failure.
    bool writeBatch(std::unique_lock<std::mutex>& lock) {
        std::move(queue_.begin(), queue_.end(), std::back_inserter(inFlight_));
        queue_.clear();
        if (inFlight_.empty()) return false; // stopping, and nothing is left to write
        if (newer_) {
            // A newer build's file is not written; the screens show this run's rows.
            std::move(inFlight_.begin(), inFlight_.end(), std::back_inserter(kept_));
            inFlight_.clear();
            drained_.notify_all();
            return true;
        }
        bool last = stopping_;
        lock.unlock();
        std::string failure = write(lock, last); // returns with the lock held
        if (failure.empty()) {
            inFlight_.clear();
            failing_ = false;
            lock.unlock();
            checkpoint();
            lock.lock();
            drained_.notify_all();
            return true;
        }
        if (last) {
            std::fprintf(stderr, "mervola: %s: %zu game-service writes lost: %s\n", path_.c_str(),
                         inFlight_.size(), failure.c_str());
            inFlight_.clear();
            drained_.notify_all();
            return false;
        }
        failing_ = true;
        return true;
    }

    // Writes `inFlight_` in one transaction; the commit itself happens under `lock`, which
    // this takes. Returns the reason of a failure, empty when the batch landed.
    std::string write(std::unique_lock<std::mutex>& lock, bool last) {
        try {
            begin_.run();
            for (const Write& w : inFlight_) {
                if (w.kind == Write::Kind::Score)
                    insertScore_.bind(1, w.id).bind(2, w.score).bind(3, w.time).run();
                else
                    insertUnlock_.bind(1, w.id).bind(2, w.time).run();
            }
            lock.lock();
            commit_.run();
            toldFailing_ = false;
            return {};
        } catch (const sqlite::Failure& e) {
            if (!lock.owns_lock()) lock.lock();
            if (!sqlite3_get_autocommit(writer_.get()))
                sqlite3_exec(writer_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            std::string reason = e.what();
            std::replace(reason.begin(), reason.end(), '\n', ' ');
            if (!toldFailing_ && !last) {
                // Another program holds the write lock; the busy handler has already waited.
                if (sqlite::primary(e.code) == SQLITE_BUSY)
                    std::fprintf(stderr,
                                 "mervola: %s is locked by another program; "
                                 "scores wait in memory\n",
                                 path_.c_str());
                else
                    std::fprintf(stderr,
                                 "mervola: %s: cannot write game services (%s); scores wait "
                                 "in memory\n",
                                 path_.c_str(), reason.c_str());
                toldFailing_ = true;
            }
            return reason;
        }
    }

    void checkpoint() {
        sqlite3_wal_checkpoint_v2(writer_.get(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                  nullptr);
    }

    std::string path_;

    // The screens' side: reads under queueMutex_, one caller at a time.
    sqlite::Opened opened_;
    sqlite::Connection& reader_;
    bool newer_;
    sqlite::Statement bestQuery_, unlockedQuery_;
    // The worker's side: only serve() touches these.
    sqlite::Connection writer_;
    sqlite::Statement begin_, commit_, insertScore_, insertUnlock_;

    mutable std::mutex queueMutex_;
    std::condition_variable wake_, drained_;
    std::deque<Write> queue_;     // made by the game, not yet taken by the worker
    std::vector<Write> inFlight_; // taken by the worker, not yet in the file
    std::vector<Write> kept_;     // for a newer build's file: never written
    bool stopping_ = false;
    bool toldFailing_ = false; // the current failure has been reported (worker only)
    bool failing_ = false;     // the last batch failed: the worker pauses before the next try
    std::thread worker_;       // last: starts once everything above exists
};

// The same services kept in memory, for a session without a data directory (a replay, a test):
// nothing is written anywhere, so nothing needs a directory or is left behind.
class MemoryGameServices final : public NamedGameServices {
  public:
    MemoryGameServices(ServiceIds ids, ServicesClock clock)
        : NamedGameServices(std::move(ids), std::move(clock)) {
        // Room made now: a game's end reports and unlocks without allocating.
        scores_.reserve(kScoresReserved);
        unlocked_.reserve(ids_.achievements.size());
    }

    void reportScore(std::string_view leaderboardName, int64_t score) override {
        const std::string_view id = knownBoard(leaderboardName, score);
        if (id.empty()) return;
        std::lock_guard lock(m_);
        scores_.push_back({id, score, clock_(), static_cast<int64_t>(scores_.size()) + 1});
    }

    void unlock(std::string_view achievementName) override {
        const std::string_view id = knownAchievement(achievementName);
        if (id.empty()) return;
        std::lock_guard lock(m_);
        if (!unlockTime(id)) unlocked_.push_back({id, clock_()}); // the first unlock's time stays
    }

    std::vector<LeaderboardEntry> best(const std::string& leaderboardName, int count) override {
        std::vector<LeaderboardEntry> entries;
        const std::string_view id = leaderboardId(leaderboardName);
        if (id.empty() || count <= 0) return entries;
        std::vector<Score> rows;
        {
            std::lock_guard lock(m_);
            for (const Score& s : scores_)
                if (s.id == id) rows.push_back(s);
        }
        // Ties go to the earlier score, as in the file.
        std::stable_sort(rows.begin(), rows.end(), [](const Score& a, const Score& b) {
            return a.score != b.score ? a.score > b.score : a.time < b.time;
        });
        if (rows.size() > static_cast<std::size_t>(count))
            rows.resize(static_cast<std::size_t>(count));
        for (const Score& r : rows)
            entries.push_back({r.score, localDate(r.time), r.order});
        return entries;
    }

    std::vector<AchievementState> achievements() override {
        std::lock_guard lock(m_);
        std::vector<AchievementState> states;
        for (const std::string& name : achievementNames_) {
            AchievementState s{.name = name, .id = std::string(idOf(ids_.achievements, name))};
            if (const int64_t* time = unlockTime(s.id)) {
                s.unlocked = true;
                s.date = localDate(*time);
            }
            states.push_back(std::move(s));
        }
        return states;
    }

    std::size_t flush(std::chrono::milliseconds) override { return 0; }

  private:
    static constexpr std::size_t kScoresReserved = 1024;
    struct Score {
        std::string_view id; // in ids_
        int64_t score, time, order;
    };
    struct Unlock {
        std::string_view id; // in ids_
        int64_t time;
    };

    // Under m_.
    const int64_t* unlockTime(std::string_view id) const {
        for (const Unlock& u : unlocked_)
            if (u.id == id) return &u.time;
        return nullptr;
    }

    std::mutex m_;
    std::vector<Score> scores_;
    std::vector<Unlock> unlocked_;
};

} // namespace

std::unique_ptr<GameServices> openLocalGameServices(const std::string& path, ServiceIds ids) {
    return openLocalGameServices(path, std::move(ids), nullptr);
}

std::unique_ptr<GameServices> openLocalGameServices(const std::string& path, ServiceIds ids,
                                                    ServicesClock clock) {
    return std::make_unique<LocalGameServices>(path, std::move(ids), std::move(clock));
}

std::unique_ptr<GameServices> makeMemoryGameServices(ServiceIds ids, ServicesClock clock) {
    return std::make_unique<MemoryGameServices>(std::move(ids), std::move(clock));
}

} // namespace mv
