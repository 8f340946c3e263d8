// Stored settings in an SQLite file.

#include "backends/sqlite/sqlite_settings.h"

#include "backends/sqlite/sqlite_db.h"
#include "engine/threads.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace mv {

namespace {

// Files this build writes carry this PRAGMA user_version; older files have 0.
constexpr int kSettingsVersion = 1;

// A write from the frame loop never waits on another program's lock: one that finds the file
// locked stays in memory and is tried again later, every kRetryEvery while the game reads its
// settings (each frame).
constexpr auto kRetryEvery = std::chrono::milliseconds(250);
// Another copy of the game holds the lock for a moment now and then; a lock held longer than
// this is worth a line.
constexpr auto kLockedWorthALine = std::chrono::seconds(1);

const sqlite::Schema kSettingsSchema = {
    .version = kSettingsVersion,
    .tables = {{.name = "settings",
                .columns = {{.name = "key", .type = "TEXT", .primaryKey = true},
                            {.name = "value", .type = "INTEGER", .notNull = true}},
                .createSql = "CREATE TABLE IF NOT EXISTS settings("
                             "key TEXT PRIMARY KEY, value INTEGER NOT NULL)"}},
};

constexpr int64_t kIntMin = std::numeric_limits<int>::min();
constexpr int64_t kIntMax = std::numeric_limits<int>::max();

int clampToInt(int64_t v) {
    return static_cast<int>(std::clamp(v, kIntMin, kIntMax));
}

// A key as it can be shown on one line: control bytes and quotes escaped.
std::string printable(const std::string& key) {
    std::string out;
    for (unsigned char c : key) {
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Every statement returns the value the file holds afterwards: with two copies of the game on
// one file, that is what the player must see. A stored value that is not an integer in range
// (an odd row skipped at load) counts as absent.
constexpr const char* kValid =
    "typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647";

// Reads come from `values_`, which the file fills at open and every write keeps in step: the
// game reads the best score every frame. Not thread-safe: the game's main thread owns it (the
// checkpointer thread has a connection of its own and touches nothing else).
class SqliteSettings final : public SettingsStore {
  public:
    explicit SqliteSettings(const std::string& path)
        : path_(path),
          opened_(sqlite::openStore(path, "settings", kSettingsSchema,
                                    [this](const sqlite::Connection& db) { load(db); })),
          db_(opened_.db), newer_(opened_.newer) {
        if (newer_) return; // never written: no statements needed
        prepare();
        if constexpr (kHasThreads) checkpointer_ = std::thread([this] { checkpoints(); });
    }

    void prepare() {
        sqlite3_busy_timeout(db_.get(), 0);
        // A transaction's ends are prepared once, like its writes, so that a game's writes
        // parse no SQL.
        begin_.emplace(db_, "BEGIN IMMEDIATE");
        commit_.emplace(db_, "COMMIT");
        set_.emplace(db_, "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                          "ON CONFLICT(key) DO UPDATE SET value = excluded.value RETURNING value");
        raise_.emplace(db_, std::string("INSERT INTO settings(key, value) VALUES(?1, ?2) "
                                        "ON CONFLICT(key) DO UPDATE SET value = CASE WHEN ") +
                                kValid +
                                " AND value >= excluded.value THEN value "
                                "ELSE excluded.value END RETURNING value");
        add_.emplace(db_, std::string("INSERT INTO settings(key, value) VALUES(?1, ?2) "
                                      "ON CONFLICT(key) DO UPDATE SET value = "
                                      "min(2147483647, max(-2147483648, CASE WHEN ") +
                              kValid + " THEN value ELSE 0 END + excluded.value)) RETURNING value");
        // Checkpoints (which wait for the disk) run on a thread of their own, never in a
        // frame; they also keep the WAL from growing past a few pages on a small disk.
        db_.exec("PRAGMA wal_autocheckpoint=0");
        db_.exec("PRAGMA journal_size_limit=65536"); // the WAL shrinks back when it restarts
        file_ = identity();
    }

    ~SqliteSettings() override {
        if (checkpointer_.joinable()) {
            {
                std::lock_guard lock(checkpointMutex_);
                stopping_ = true;
            }
            checkpointWake_.notify_one();
            checkpointer_.join();
        }
        // A last try without waiting; the session has already given flush() its time.
        if (!pending_.empty() && !newer_) writePending();
    }

    int getInt(std::string_view key) override {
        retryIfDue();
        auto it = values_.find(key);
        return it == values_.end() ? 0 : it->second;
    }

    void setInt(std::string_view key, int value) override {
        auto it = values_.find(key);
        if (it != values_.end() && it->second == value && !isPending(key)) return;
        write({Op::Kind::Set, std::string(key), value});
    }

    int raiseInt(std::string_view key, int value) override {
        // The file's best only ever goes up, so one at least as high as ours needs no write.
        auto it = values_.find(key);
        bool higher = it == values_.end() ? value > 0 : value > it->second;
        if (higher || isPending(key)) write({Op::Kind::Raise, std::string(key), value});
        return getInt(key);
    }

    int addInt(std::string_view key, int by) override {
        write({Op::Kind::Add, std::string(key), by});
        return getInt(key);
    }

    std::map<std::string, int> all() override { return {values_.begin(), values_.end()}; }

    std::size_t flush(std::chrono::milliseconds limit) override {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!pending_.empty() && !newer_ && writePending() == false &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!pending_.empty())
            std::fprintf(stderr, "mervola: %s: %zu settings writes not stored%s\n", path_.c_str(),
                         pending_.size(),
                         newer_ ? " (the file belongs to a newer version)"
                                : (": " + lastFailure_).c_str());
        return pending_.size();
    }

  private:
    struct Op {
        enum class Kind { Set, Raise, Add } kind;
        std::string key;
        int64_t value;
    };

    void load(const sqlite::Connection& db) {
        values_.clear();
        sqlite::Statement rows(db, "SELECT key, value, typeof(value) FROM settings");
        int skipped = 0;
        while (rows.step()) {
            // Types first: reading a column as text converts it.
            const int keyType = rows.type(0), valueType = rows.type(1);
            std::string key = rows.text(0);
            std::string problem;
            if (keyType != SQLITE_TEXT)
                problem = "has a key that is not text";
            else if (valueType != SQLITE_INTEGER)
                problem = "holds a " + rows.text(2) + " value, not an integer";
            else if (rows.integer(1) < kIntMin || rows.integer(1) > kIntMax)
                problem = "is out of range (" + std::to_string(rows.integer(1)) + ")";
            if (problem.empty()) {
                values_.emplace(key, static_cast<int>(rows.integer(1)));
                continue;
            }
            // One odd row costs that row only; the file and every other value stay.
            if (++skipped <= kReportedOddRows)
                std::fprintf(stderr, "mervola: %s: setting \"%s\" %s; skipped\n", path_.c_str(),
                             printable(key).c_str(), problem.c_str());
        }
        if (skipped > kReportedOddRows)
            std::fprintf(stderr, "mervola: %s: %d more odd settings skipped\n", path_.c_str(),
                         skipped - kReportedOddRows);
    }
    static constexpr int kReportedOddRows = 5;

    bool isPending(std::string_view key) const {
        return std::any_of(pending_.begin(), pending_.end(),
                           [&](const Op& op) { return op.key == key; });
    }

    // The value reads see at once; the file's own answer replaces it once the write lands.
    void apply(const Op& op) {
        auto it = values_.find(op.key);
        if (it == values_.end()) it = values_.emplace(op.key, 0).first;
        switch (op.kind) {
        case Op::Kind::Set:
            it->second = static_cast<int>(op.value);
            break;
        case Op::Kind::Raise:
            it->second = std::max(it->second, static_cast<int>(op.value));
            break;
        case Op::Kind::Add:
            it->second = clampToInt(it->second + op.value);
            break;
        }
    }

    // Folds into the last waiting write of the same key and kind, so that what waits stays
    // one write per key however long the file is out of reach.
    void enqueue(Op op) {
        for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
            if (it->key != op.key) continue;
            if (it->kind != op.kind) break;
            if (op.kind == Op::Kind::Set) it->value = op.value;
            if (op.kind == Op::Kind::Raise) it->value = std::max(it->value, op.value);
            if (op.kind == Op::Kind::Add)
                it->value = std::clamp(it->value + op.value, -kIntMax, kIntMax);
            return;
        }
        pending_.push_back(std::move(op));
    }

    // While the file refuses writes, a new one waits for the next retry with the rest: a
    // frame pays for at most one short attempt per retry period.
    void write(Op op) {
        apply(op);
        if (newer_) return;
        enqueue(std::move(op));
        if (failing_)
            retryIfDue();
        else
            writePending();
    }

    void retryIfDue() {
        if (pending_.empty() || newer_) return;
        if (std::chrono::steady_clock::now() - lastAttempt_ < kRetryEvery) return;
        writePending();
    }

    // The file the path names now (device and inode); {0, 0} when there is none.
    std::pair<dev_t, ino_t> identity() const {
        struct stat st {};
        if (stat(path_.c_str(), &st) != 0) return {0, 0};
        return {st.st_dev, st.st_ino};
    }

    // The file was removed (or replaced) under the game: writes to the open one would be lost
    // with it. A fresh file at the path gets every value this run knows, each kept only where
    // it is greater than what the new file may already hold (another copy of the game).
    void recreate() {
        sqlite::Opened fresh = sqlite::openStore(path_, "settings", kSettingsSchema, {});
        begin_.reset();
        commit_.reset();
        set_.reset();
        raise_.reset();
        add_.reset();
        opened_ = std::move(fresh);
        if (opened_.newer) {
            newer_ = true;
            return;
        }
        prepare();
        pending_.clear();
        for (const auto& [key, value] : values_)
            pending_.push_back({Op::Kind::Raise, key, value});
        std::fprintf(stderr,
                     "mervola: %s was removed while the game ran; it is made afresh with this "
                     "run's settings\n",
                     path_.c_str());
        {
            std::lock_guard lock(checkpointMutex_);
            ++generation_;
        }
    }

    // Everything waiting, in one transaction. True when it landed. A single write (the usual
    // case: a new best in a frame) is a transaction of its own without BEGIN and COMMIT: its
    // statement takes the write lock at once and commits when it has run.
    bool writePending() {
        std::vector<std::pair<const std::string*, int>> stored;
        try {
            if (identity() != file_) recreate();
            if (newer_) return false;
            const bool batch = pending_.size() > 1;
            if (batch) begin_->run();
            for (const Op& op : pending_) {
                sqlite::Statement& s = op.kind == Op::Kind::Set     ? *set_
                                       : op.kind == Op::Kind::Raise ? *raise_
                                                                    : *add_;
                s.bind(1, op.key).bind(2, op.value);
                int value = s.step() ? clampToInt(s.integer(0)) : 0;
                s.run();
                stored.emplace_back(&op.key, value);
            }
            if (batch) commit_->run();
        } catch (const std::runtime_error& e) { // sqlite::Failure, or StoreError from recreate()
            // Only a failed attempt needs its time: it spaces the retries out.
            lastAttempt_ = std::chrono::steady_clock::now();
            if (db_.get() && !sqlite3_get_autocommit(db_.get()))
                sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            lastFailure_ = e.what();
            std::replace(lastFailure_.begin(), lastFailure_.end(), '\n', ' ');
            if (!failing_) failingSince_ = lastAttempt_;
            failing_ = true;
            auto* failure = dynamic_cast<const sqlite::Failure*>(&e);
            bool locked = failure && sqlite::primary(failure->code) == SQLITE_BUSY;
            if (!told_ && (!locked || lastAttempt_ - failingSince_ >= kLockedWorthALine)) {
                std::fprintf(stderr,
                             "mervola: %s: cannot write settings (%s); they are kept in memory "
                             "and written when the file takes them\n",
                             path_.c_str(), lastFailure_.c_str());
                told_ = true;
            }
            return false;
        }
        for (const auto& [key, value] : stored)
            values_.insert_or_assign(*key, value);
        pending_.clear();
        failing_ = told_ = false;
        if (++commitsSinceCheckpoint_ >= kCommitsPerCheckpoint) {
            commitsSinceCheckpoint_ = 0;
            if constexpr (!kHasThreads) { // here, on this connection
                sqlite3_wal_checkpoint_v2(db_.get(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                          nullptr);
                return true;
            }
            {
                std::lock_guard lock(checkpointMutex_);
                checkpointDue_ = true;
            }
            checkpointWake_.notify_one();
        }
        return true;
    }

    std::string path_;
    std::map<std::string, int, std::less<>> values_; // before the open: load() fills it
    sqlite::Opened opened_;
    sqlite::Connection& db_;
    bool newer_;
    std::optional<sqlite::Statement> begin_, commit_, set_, raise_, add_;

    std::vector<Op> pending_;        // in the order made; the file has none of them yet
    std::pair<dev_t, ino_t> file_{}; // the file the connection has open
    std::chrono::steady_clock::time_point lastAttempt_{};
    bool failing_ = false; // the last write failed
    bool told_ = false;    // the current failure has been reported
    std::chrono::steady_clock::time_point failingSince_{};
    std::string lastFailure_;

    // The checkpointer: copies the WAL into the file after every few commits, so that the
    // next writer starts the WAL over from its beginning.
    // Its connection is its own, opened again when the file has been made afresh.
    void checkpoints() {
        sqlite::Connection db;
        int opened = -1;
        std::unique_lock lock(checkpointMutex_);
        for (;;) {
            checkpointWake_.wait(lock, [&] { return checkpointDue_ || stopping_; });
            if (stopping_) return;
            checkpointDue_ = false;
            const int wanted = generation_;
            lock.unlock();
            if (opened != wanted) {
                try {
                    db = sqlite::openChecked(path_, "settings", 1000);
                    opened = wanted;
                } catch (const StoreError&) {
                    db = sqlite::Connection();
                }
            }
            if (db.get())
                sqlite3_wal_checkpoint_v2(db.get(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                          nullptr);
            lock.lock();
        }
    }
    static constexpr int kCommitsPerCheckpoint = 8;
    int commitsSinceCheckpoint_ = 0;
    int generation_ = 0; // under checkpointMutex_: bumped when the file is made afresh
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    bool checkpointDue_ = false, stopping_ = false;
    std::thread checkpointer_; // last: stopped in the destructor before anything above goes
};

} // namespace

std::unique_ptr<SettingsStore> openSqliteSettings(const std::string& path) {
    try {
        return std::make_unique<SqliteSettings>(path);
    } catch (const sqlite::Failure& e) {
        // Whatever else goes wrong past the checks is still a store that cannot be used: one
        // clear line and exit 2 at start, never an abort.
        throw StoreError("cannot use settings file " + path + ": " + e.what());
    }
}

} // namespace mv
