// Local game services: every reported score and the achievements' unlock times in an SQLite
// file of their own. The game reports from its frame loop, so writes go to a queue that one
// worker thread commits on a connection of its own; the screens' reads use a second connection
// and never wait for the worker's transactions (WAL readers see the last commit).

#include "backends/sqlite/local_game_services.h"

#include "backends/sqlite/sqlite_db.h"
#include "engine/game_services.h"
#include "engine/settings_store.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>

namespace mv {

namespace {

constexpr const char* kWhat = "game services";

// The worker's wait on another program's lock before it logs and tries again. It keeps trying
// until the object is destroyed, then gives up after one more wait, losing the batch.
constexpr int kWriterBusyTimeoutMs = 250;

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

std::vector<std::string> orderedNames(const std::map<std::string, std::string>& ids,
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

std::string idOf(const std::map<std::string, std::string>& ids, const std::string& name) {
    auto it = ids.find(name);
    return it == ids.end() ? std::string() : it->second;
}

class LocalGameServices final : public GameServices {
  public:
    LocalGameServices(const std::string& path, ServiceIds ids, ServicesClock clock) try
        : path_(path), ids_(std::move(ids)),
          clock_(clock ? std::move(clock) : ServicesClock(systemSeconds)),
          boardNames_(orderedNames(ids_.leaderboards, ids_.leaderboardOrder)),
          achievementNames_(orderedNames(ids_.achievements, ids_.achievementOrder)),
          reader_(sqlite::openStore(path, kWhat, kServiceTables, nullptr)),
          // Ties go to the earlier score; rowid settles scores stamped in the same second.
          bestQuery_(reader_, "SELECT score, time FROM scores WHERE board = ?1 "
                              "ORDER BY score DESC, time ASC, rowid ASC LIMIT ?2"),
          unlockedQuery_(reader_, "SELECT id, unlocked FROM achievements"),
          writer_(sqlite::openChecked(path, kWhat, kWriterBusyTimeoutMs)),
          insertScore_(writer_, "INSERT INTO scores(board, score, time) VALUES(?1, ?2, ?3)"),
          // The first unlock's time stays: a second unlock of the same id changes nothing.
          insertUnlock_(writer_, "INSERT INTO achievements(id, unlocked) VALUES(?1, ?2) "
                                 "ON CONFLICT(id) DO NOTHING"),
          worker_([this] { serve(); }) {
    } catch (const sqlite::Failure& e) {
        throw StoreError(path + ": cannot open " + kWhat + " file: " + e.what());
    }

    ~LocalGameServices() override {
        {
            std::lock_guard lock(queueMutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }

    void initialise() override { initialised_ = true; }
    bool isInitialised() const override { return initialised_; }

    std::string leaderboardId(const std::string& name) const override {
        return idOf(ids_.leaderboards, name);
    }
    std::string achievementId(const std::string& name) const override {
        return idOf(ids_.achievements, name);
    }

    void reportScore(const std::string& leaderboardName, int64_t score) override {
        std::string id = leaderboardId(leaderboardName);
        if (id.empty()) {
            std::fprintf(stderr, "mervola: unknown leaderboard \"%s\"; score %lld ignored\n",
                         leaderboardName.c_str(), static_cast<long long>(score));
            return;
        }
        enqueue(
            {.kind = Write::Kind::Score, .id = std::move(id), .score = score, .time = clock_()});
    }

    void unlock(const std::string& achievementName) override {
        std::string id = achievementId(achievementName);
        if (id.empty()) {
            std::fprintf(stderr, "mervola: unknown achievement \"%s\" ignored\n",
                         achievementName.c_str());
            return;
        }
        enqueue({.kind = Write::Kind::Unlock, .id = std::move(id), .time = clock_()});
    }

    std::vector<LeaderboardEntry> best(const std::string& leaderboardName, int count) override {
        flush();
        std::vector<LeaderboardEntry> entries;
        std::string id = leaderboardId(leaderboardName);
        if (id.empty() || count <= 0) return entries;
        std::lock_guard lock(readMutex_);
        try {
            bestQuery_.bind(1, id).bind(2, static_cast<int64_t>(count));
            while (bestQuery_.step())
                entries.push_back({bestQuery_.integer(0), localDate(bestQuery_.integer(1))});
            bestQuery_.reset();
        } catch (const sqlite::Failure& e) {
            std::fprintf(stderr, "mervola: %s: cannot read leaderboard %s: %s\n", path_.c_str(),
                         id.c_str(), e.what());
        }
        return entries;
    }

    std::vector<AchievementState> achievements() override {
        flush();
        std::map<std::string, int64_t> unlocked;
        {
            std::lock_guard lock(readMutex_);
            try {
                while (unlockedQuery_.step())
                    unlocked[unlockedQuery_.text(0)] = unlockedQuery_.integer(1);
                unlockedQuery_.reset();
            } catch (const sqlite::Failure& e) {
                std::fprintf(stderr, "mervola: %s: cannot read achievements: %s\n", path_.c_str(),
                             e.what());
            }
        }
        std::vector<AchievementState> states;
        for (const std::string& name : achievementNames_) {
            AchievementState s{.name = name, .id = idOf(ids_.achievements, name)};
            if (auto it = unlocked.find(s.id); it != unlocked.end()) {
                s.unlocked = true;
                s.date = localDate(it->second);
            }
            states.push_back(std::move(s));
        }
        return states;
    }

    std::vector<std::string> leaderboardNames() const override { return boardNames_; }

    void flush() override {
        std::unique_lock lock(queueMutex_);
        drained_.wait(lock, [&] { return queue_.empty() && !writing_; });
    }

  private:
    struct Write {
        enum class Kind { Score, Unlock } kind;
        std::string id;
        int64_t score = 0;
        int64_t time = 0; // seconds since the epoch, taken when the game made the call
    };

    void enqueue(Write write) {
        {
            std::lock_guard lock(queueMutex_);
            queue_.push_back(std::move(write));
        }
        wake_.notify_one();
    }

    // The worker: takes everything queued so far and commits it as one transaction.
    void serve() {
        std::unique_lock lock(queueMutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !queue_.empty() || stopping_; });
            if (queue_.empty()) return; // stopping, and nothing is left to write
            std::vector<Write> batch(std::make_move_iterator(queue_.begin()),
                                     std::make_move_iterator(queue_.end()));
            queue_.clear();
            writing_ = true;
            lock.unlock();
            commit(batch);
            lock.lock();
            writing_ = false;
            drained_.notify_all();
        }
    }

    void commit(const std::vector<Write>& batch) {
        bool toldLocked = false;
        for (;;) {
            try {
                writer_.exec("BEGIN IMMEDIATE");
                for (const Write& w : batch) {
                    if (w.kind == Write::Kind::Score)
                        insertScore_.bind(1, w.id).bind(2, w.score).bind(3, w.time).run();
                    else
                        insertUnlock_.bind(1, w.id).bind(2, w.time).run();
                }
                writer_.exec("COMMIT");
                return;
            } catch (const sqlite::Failure& e) {
                if (!sqlite3_get_autocommit(writer_.get())) {
                    try {
                        writer_.exec("ROLLBACK");
                    } catch (const sqlite::Failure&) {
                        // The transaction is gone either way.
                    }
                }
                // Another program holds the write lock; the busy handler has already waited.
                bool locked = sqlite::primary(e.code) == SQLITE_BUSY;
                if (locked && !stopping()) {
                    if (!toldLocked)
                        std::fprintf(stderr,
                                     "mervola: %s is locked by another program; "
                                     "scores wait in memory\n",
                                     path_.c_str());
                    toldLocked = true;
                    continue;
                }
                std::fprintf(stderr, "mervola: %s: %zu game-service writes lost: %s\n",
                             path_.c_str(), batch.size(), e.what());
                return;
            }
        }
    }

    bool stopping() {
        std::lock_guard lock(queueMutex_);
        return stopping_;
    }

    std::string path_;
    ServiceIds ids_;
    ServicesClock clock_;
    std::vector<std::string> boardNames_, achievementNames_;
    std::atomic<bool> initialised_{false};

    // The screens' side: reads after a flush, one caller at a time.
    std::mutex readMutex_;
    sqlite::Connection reader_;
    sqlite::Statement bestQuery_, unlockedQuery_;
    // The worker's side: only serve() touches these.
    sqlite::Connection writer_;
    sqlite::Statement insertScore_, insertUnlock_;

    std::mutex queueMutex_;
    std::condition_variable wake_, drained_;
    std::deque<Write> queue_;
    bool writing_ = false, stopping_ = false;
    std::thread worker_; // last: starts once everything above exists
};

} // namespace

std::unique_ptr<GameServices> openLocalGameServices(const std::string& path, ServiceIds ids) {
    return openLocalGameServices(path, std::move(ids), nullptr);
}

std::unique_ptr<GameServices> openLocalGameServices(const std::string& path, ServiceIds ids,
                                                    ServicesClock clock) {
    return std::make_unique<LocalGameServices>(path, std::move(ids), std::move(clock));
}

} // namespace mv
