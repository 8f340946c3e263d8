// The replays of the best games in an SQLite file.

#include "backends/sqlite/replay_store.h"

#include "backends/sqlite/sqlite_db.h"
#include "engine/settings_store.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace mv {

namespace {

constexpr const char* kWhat = "replays";
constexpr int kBusyTimeoutMs = 2000; // the worker's wait on another copy's lock

const sqlite::Schema kReplaySchema = {
    .version = 1,
    .tables = {{.name = "replays",
                .columns = {{.name = "scene", .type = "INTEGER", .primaryKey = true},
                            {.name = "score", .type = "INTEGER", .notNull = true},
                            {.name = "replay", .type = "TEXT", .notNull = true}},
                .createSql = "CREATE TABLE IF NOT EXISTS replays("
                             "scene INTEGER PRIMARY KEY, score INTEGER NOT NULL, "
                             "replay TEXT NOT NULL)"}},
};

// The best kept: a row is replaced only by a higher score.
constexpr const char* kOfferSql =
    "INSERT INTO replays(scene, score, replay) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(scene) DO UPDATE SET score = excluded.score, replay = excluded.replay "
    "WHERE excluded.score > replays.score";

class SqliteReplays final : public ReplayStore {
  public:
    explicit SqliteReplays(const std::string& path)
        : path_(path), opened_(sqlite::openStore(path, kWhat, kReplaySchema, nullptr)),
          writer_(sqlite::openChecked(path, kWhat, kBusyTimeoutMs)), worker_([this] { serve(); }) {}

    ~SqliteReplays() override {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }

    void offer(int scene, int score, std::function<std::string()> text) override {
        {
            std::lock_guard lock(m_);
            queue_.push_back({scene, score, std::move(text)});
        }
        wake_.notify_all();
    }

    std::optional<std::string> best(int scene) override {
        flush();
        std::lock_guard lock(readLock_);
        sqlite::Statement q(opened_.db, "SELECT replay FROM replays WHERE scene = ?1");
        q.bind(1, scene);
        if (!q.step()) return std::nullopt;
        std::string text = q.text(0);
        q.reset();
        return text;
    }

    std::size_t flush() override {
        std::unique_lock lock(m_);
        idle_.wait_for(lock, std::chrono::seconds(5), [this] { return queue_.empty() && !busy_; });
        return queue_.size() + (busy_ ? 1 : 0);
    }

  private:
    struct Offer {
        int scene;
        int score;
        std::function<std::string()> text;
    };

    void serve() {
        std::unique_lock lock(m_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return; // stopping, nothing left
            Offer o = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            lock.unlock();
            write(o);
            lock.lock();
            busy_ = false;
            idle_.notify_all();
        }
    }

    void write(const Offer& o) {
        if (opened_.newer) return; // a newer build's file is never written
        try {
            const std::string text = o.text();
            sqlite::Statement q(writer_, kOfferSql);
            q.bind(1, o.scene).bind(2, o.score).bind(3, text);
            q.run();
        } catch (const sqlite::Failure& e) {
            std::fprintf(stderr, "mervola: %s: the replay of a best game was not stored (%s)\n",
                         path_.c_str(), e.what());
        }
    }

    std::string path_;
    sqlite::Opened opened_;
    sqlite::Connection writer_;
    std::mutex readLock_;
    std::mutex m_;
    std::condition_variable wake_, idle_;
    std::deque<Offer> queue_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread worker_; // last: starts once everything above exists
};

} // namespace

std::unique_ptr<ReplayStore> openSqliteReplays(const std::string& path) {
    return std::make_unique<SqliteReplays>(path);
}

} // namespace mv
