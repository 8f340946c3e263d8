// The replays of the best games in an SQLite file, one row a mode.
//
// The game offers a replay from its frame loop and a worker thread writes it. Offers wait in
// memory, the highest of each mode, until they are in the file: one that cannot be written (a
// full disk, another program's lock) is tried again, as the scores are, and best() answers
// from memory meanwhile. A replay is large (about 100 KB of text a game) beside a score, so the
// store keeps its footprint small: the text is kept compressed (about an eighth of it), every
// write is followed by a checkpoint that empties the WAL, and a replay is written only while
// the disk keeps room for the scores besides. A file found
// damaged while the game runs is set aside, as at start-up, and a fresh one is made.

#include "backends/sqlite/replay_store.h"

#include "backends/sqlite/sqlite_db.h"
#include "engine/settings_store.h"
#include "engine/threads.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/statvfs.h>
#include <thread>
#include <zlib.h>

namespace mv {

namespace {

constexpr const char* kWhat = "replays";
// The worker's wait on another copy's lock, and the game thread's longest wait behind it.
constexpr int kBusyTimeoutMs = 250;
// The pause between two tries of an offer that could not be written.
constexpr auto kRetryPause = std::chrono::milliseconds(500);
// Room a replay leaves free on the disk for the settings and scores files: a write that would
// take the disk below it waits instead.
constexpr unsigned long long kRoomForScores = 256ull << 10;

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

// A replay's row holds its text compressed: "MVZ1", the text's length (4 bytes, little-endian),
// then the zlib stream. Rows written as plain text by earlier builds read as they are.
constexpr std::string_view kPacked = "MVZ1";
// The most text a row may unpack to: as much as a replay file may hold.
constexpr uLong kMaxText = 64ul << 20;

std::string pack(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(kPacked.size() + 4 + size, '\0');
    std::copy(kPacked.begin(), kPacked.end(), out.begin());
    for (int i = 0; i < 4; ++i)
        out[kPacked.size() + static_cast<size_t>(i)] =
            static_cast<char>((text.size() >> (8 * i)) & 0xff);
    auto* dest = reinterpret_cast<Bytef*>(out.data() + kPacked.size() + 4);
    if (compress2(dest, &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return text; // kept as plain text, as earlier builds did
    out.resize(kPacked.size() + 4 + size);
    return out;
}

// The text of a row, or nothing for a packed row that does not unpack.
std::optional<std::string> unpack(const std::string& row) {
    if (row.compare(0, kPacked.size(), kPacked) != 0) return row;
    if (row.size() < kPacked.size() + 4) return std::nullopt;
    uLong length = 0;
    for (int i = 0; i < 4; ++i)
        length |= uLong{static_cast<unsigned char>(row[kPacked.size() + static_cast<size_t>(i)])}
                  << (8 * i);
    if (length > kMaxText) return std::nullopt;
    std::string text(length, '\0');
    uLongf size = length;
    const size_t at = kPacked.size() + 4;
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &size,
                   reinterpret_cast<const Bytef*>(row.data() + at),
                   static_cast<uLong>(row.size() - at)) != Z_OK ||
        size != length)
        return std::nullopt;
    return text;
}

std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

class SqliteReplays final : public ReplayStore {
  public:
    explicit SqliteReplays(const std::string& path) : path_(path) {
        opened_ = sqlite::openStore(path, kWhat, kReplaySchema, nullptr);
        sqlite3_busy_timeout(opened_.db.get(), kBusyTimeoutMs);
        if constexpr (kHasThreads) worker_ = std::thread([this] { serve(); });
    }

    ~SqliteReplays() override {
        if constexpr (!kHasThreads) {
            std::unique_lock lock(m_);
            stop_ = true;
            while (writeNext(lock)) {
            }
            return;
        }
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
            auto [it, added] = waiting_.try_emplace(scene);
            if (!added && it->second.score >= score) return;
            if (it->second.keep) --kept_;
            it->second = {score, std::move(text), ++serial_};
        }
        if constexpr (!kHasThreads) writeHere();
        wake_.notify_all();
    }

    std::optional<std::string> best(int scene) override {
        std::optional<Offer> waiting;
        {
            std::lock_guard lock(m_);
            if (auto it = waiting_.find(scene); it != waiting_.end()) waiting = it->second;
        }
        std::optional<std::pair<int, std::string>> stored = readRow(scene);
        // Another copy of the game may have stored a higher one meanwhile; the file wins ties.
        if (waiting && (!stored || waiting->score > stored->first)) return waiting->text();
        if (stored) return std::move(stored->second);
        return std::nullopt;
    }

    std::size_t flush(std::chrono::milliseconds limit) override {
        if constexpr (!kHasThreads) writeHere();
        std::unique_lock lock(m_);
        if constexpr (kHasThreads) idle_.wait_for(lock, limit, [this] { return written(); });
        return waiting_.size() - kept_;
    }

  private:
    struct Offer {
        int score = 0;
        std::function<std::string()> text;
        uint64_t serial = 0; // tells a newer offer of the mode from the one being written
        bool keep = false;   // stays in memory only (a newer build's file)
    };

    // Under m_: nothing is left to write.
    bool written() const { return waiting_.size() == kept_ && !busy_; }

    // The worker: writes the waiting offers one by one; one that fails stays, and is tried
    // again after a pause with what was offered since. Once the store is being destroyed it
    // has one more try, then what is left is reported lost.
    void serve() {
        std::unique_lock lock(m_);
        for (;;) {
            if (!failing_)
                wake_.wait(lock, [this] { return stop_ || waiting_.size() > kept_; });
            else
                wake_.wait_for(lock, kRetryPause, [this] { return stop_; });
            if (!writeNext(lock)) return;
        }
    }

    // Without threads: the caller writes what waits, offer by offer; one that fails waits for
    // the next offer or flush.
    void writeHere() {
        std::unique_lock lock(m_);
        failing_ = false;
        while (!failing_ && waiting_.size() > kept_ && writeNext(lock)) {
        }
    }

    // One turn of the worker, under m_ (`lock`): writes the next waiting offer. False once the
    // store is stopping and nothing more will be written.
    bool writeNext(std::unique_lock<std::mutex>& lock) {
        auto next = std::find_if(waiting_.begin(), waiting_.end(),
                                 [](const auto& w) { return !w.second.keep; });
        if (next == waiting_.end()) {
            failing_ = false;
            idle_.notify_all();
            return !stop_;
        }
        const int scene = next->first;
        const Offer offer = next->second;
        const bool last = stop_;
        busy_ = true;
        lock.unlock();
        const std::string failure = write(scene, offer);
        lock.lock();
        busy_ = false;
        auto now = waiting_.find(scene);
        if (failure.empty()) {
            failing_ = false;
            if (now != waiting_.end() && now->second.serial == offer.serial) {
                if (newer_) {
                    now->second.keep = true; // a newer build's file is never written
                    ++kept_;
                } else {
                    waiting_.erase(now);
                }
            }
        } else if (last) {
            std::fprintf(stderr, "mervola: %s: %zu replays of best games were not stored (%s)\n",
                         path_.c_str(), waiting_.size() - kept_, failure.c_str());
            waiting_.clear();
            kept_ = 0;
            idle_.notify_all();
            return false;
        } else {
            failing_ = true;
        }
        idle_.notify_all();
        return true;
    }

    // Writes one offer. Returns why it could not be, empty when it is in the file.
    std::string write(int scene, const Offer& offer) {
        const std::string packed = pack(offer.text());
        if (std::string full = roomFor(packed.size()); !full.empty()) return report(full);
        std::lock_guard db(dbMutex_);
        for (int attempt = 0;; ++attempt) {
            if (!opened_.db.get() && !reopen()) return report("the file cannot be opened");
            if (opened_.newer) {
                newer_ = true;
                return {};
            }
            try {
                sqlite::Statement q(opened_.db, kOfferSql);
                q.bind(1, scene).bind(2, offer.score);
                if (packed.compare(0, kPacked.size(), kPacked) == 0)
                    q.bindBlob(3, packed);
                else
                    q.bind(3, packed);
                q.run();
                emptyWal();
                toldFailing_ = false;
                return {};
            } catch (const sqlite::Failure& e) {
                // What the failed write put in the WAL goes too: it is room the scores need.
                emptyWal();
                if (sqlite::isDamage(e.code) && attempt == 0) {
                    setAside(e.what());
                    continue;
                }
                return report(oneLine(e.what()));
            }
        }
    }

    // The stored row of a mode: score and text.
    std::optional<std::pair<int, std::string>> readRow(int scene) {
        std::lock_guard db(dbMutex_);
        if (!opened_.db.get()) return std::nullopt;
        try {
            sqlite::Statement q(opened_.db, "SELECT score, replay FROM replays WHERE scene = ?1");
            q.bind(1, scene);
            if (!q.step()) return std::nullopt;
            const int score = static_cast<int>(q.integer(0));
            std::optional<std::string> text =
                unpack(q.type(1) == SQLITE_BLOB ? q.blob(1) : q.text(1));
            q.reset();
            if (!text) {
                std::fprintf(stderr, "mervola: %s: the stored replay of scene %d is damaged\n",
                             path_.c_str(), scene);
                return std::nullopt;
            }
            return std::pair{score, std::move(*text)};
        } catch (const sqlite::Failure& e) {
            if (sqlite::isDamage(e.code))
                setAside(e.what());
            else
                std::fprintf(stderr, "mervola: %s: cannot read the replays (%s)\n", path_.c_str(),
                             oneLine(e.what()).c_str());
            return std::nullopt;
        }
    }

    // Under dbMutex_: the file is damaged; it is closed, kept aside and made afresh. Without a
    // fresh file the store goes on in memory and tries to open one at the next write.
    void setAside(const std::string& damage) {
        opened_ = {};
        try {
            sqlite::setAside(path_, kWhat, damage);
        } catch (const StoreError& e) {
            std::fprintf(stderr, "mervola: %s\n", e.what());
            return;
        }
        reopen();
    }

    // Under dbMutex_.
    bool reopen() {
        try {
            opened_ = sqlite::openStore(path_, kWhat, kReplaySchema, nullptr);
            sqlite3_busy_timeout(opened_.db.get(), kBusyTimeoutMs);
            return true;
        } catch (const StoreError& e) {
            std::fprintf(stderr, "mervola: %s\n", e.what());
            opened_ = {};
            return false;
        }
    }

    // Under dbMutex_: the WAL's pages go into the file and the WAL is cut to nothing.
    void emptyWal() {
        if (!opened_.db.get()) return;
        sqlite3_wal_checkpoint_v2(opened_.db.get(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                  nullptr);
    }

    // Why a replay of `bytes` must not be written now: its pages go to the WAL and then to the
    // file, and the scores' files need room besides. Empty when there is room.
    std::string roomFor(std::size_t bytes) const {
        const std::string dir = std::filesystem::path(path_).parent_path().string();
        struct statvfs fs {};
        if (statvfs(dir.empty() ? "." : dir.c_str(), &fs) != 0) return {};
        const unsigned long long free = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
        if (free >= 2ull * bytes + kRoomForScores) return {};
        return "the disk is nearly full: " + std::to_string(free >> 10) + " KiB free";
    }

    // The first failure of a run of them is told in one line; the offer waits in memory.
    std::string report(const std::string& reason) {
        if (!toldFailing_)
            std::fprintf(stderr,
                         "mervola: %s: cannot store the replay of a best game yet (%s); it waits "
                         "in memory and is tried again\n",
                         path_.c_str(), reason.c_str());
        toldFailing_ = true;
        return reason;
    }

    std::string path_;
    std::mutex dbMutex_; // the connection, for the worker's writes and the game's reads
    sqlite::Opened opened_;
    bool toldFailing_ = false; // worker only

    std::mutex m_;
    std::condition_variable wake_, idle_;
    std::map<int, Offer> waiting_; // scene -> its highest offer not in the file yet
    std::size_t kept_ = 0;         // of them, those kept in memory only
    uint64_t serial_ = 0;
    bool busy_ = false;    // the worker is writing an offer
    bool failing_ = false; // the last write failed: the worker waits before the next try
    bool newer_ = false;   // the file is a newer build's
    bool stop_ = false;
    std::thread worker_; // started once everything above exists
};

} // namespace

std::unique_ptr<ReplayStore> openSqliteReplays(const std::string& path) {
    return std::make_unique<SqliteReplays>(path);
}

} // namespace mv
