// The outbox: one row per finished game until the server has given its verdict. A game is
// 'waiting' (its request kept, tried again at next_at), then 'sent' (the request dropped, the
// verdict awaited), then 'ranked' or 'refused'. Calls come from the game's thread (put, the
// counts) and the services' worker, one at a time under a mutex; each is its own transaction.

#include "backends/sqlite/sqlite_outbox.h"

#include "backends/sqlite/sqlite_db.h"
#include "engine/settings_store.h"

#include <chrono>
#include <cstdio>
#include <mutex>

namespace mv {

namespace {

constexpr const char* kWhat = "online outbox";

const std::vector<sqlite::TableShape> kOutboxTables = {
    {.name = "outbox",
     .columns = {{.name = "id", .type = "TEXT", .primaryKey = true},
                 {.name = "body", .type = "TEXT"},
                 {.name = "state", .type = "TEXT", .notNull = true},
                 {.name = "tries", .type = "INTEGER", .notNull = true},
                 {.name = "next_at", .type = "INTEGER", .notNull = true},
                 {.name = "reason", .type = "TEXT"},
                 {.name = "made", .type = "INTEGER", .notNull = true}},
     .createSql = "CREATE TABLE IF NOT EXISTS outbox(id TEXT PRIMARY KEY, body TEXT, "
                  "state TEXT NOT NULL, tries INTEGER NOT NULL, next_at INTEGER NOT NULL, "
                  "reason TEXT, made INTEGER NOT NULL)"},
};

const sqlite::Schema kOutboxSchema = {.version = 1, .tables = kOutboxTables, .migrate = nullptr};

int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class SqliteOutbox final : public Outbox {
  public:
    explicit SqliteOutbox(const std::string& path) try
        : path_(path), opened_(sqlite::openStore(path, kWhat, kOutboxSchema, nullptr)),
          db_(opened_.db),
          put_(db_, "INSERT INTO outbox(id, body, state, tries, next_at, made) "
                    "VALUES(?1, ?2, 'waiting', 0, 0, ?3) ON CONFLICT(id) DO NOTHING"),
          due_(db_, "SELECT id, body, tries FROM outbox WHERE state = 'waiting' AND next_at <= ?1 "
                    "ORDER BY made, rowid LIMIT ?2"),
          retry_(db_, "UPDATE outbox SET tries = tries + 1, next_at = ?2 WHERE id = ?1"),
          sent_(db_, "UPDATE outbox SET state = 'sent', body = NULL, tries = tries + 1 "
                     "WHERE id = ?1"),
          awaiting_(db_, "SELECT id FROM outbox WHERE state = 'sent' ORDER BY made, rowid"),
          settle_(db_, "UPDATE outbox SET state = ?2, reason = ?3, body = NULL WHERE id = ?1"),
          waiting_(db_, "SELECT count(*) FROM outbox WHERE state = 'waiting'"),
          // Only while no later game has been ranked: the player's line moves on.
          refusal_(db_, "SELECT reason FROM outbox WHERE state = 'refused' AND rowid > "
                        "(SELECT coalesce(max(rowid), 0) FROM outbox WHERE state = 'ranked') "
                        "ORDER BY rowid DESC LIMIT 1") {
        // A new run tries every waiting game at once: the pause was for the last run's outage.
        if (!opened_.newer) db_.exec("UPDATE outbox SET next_at = 0 WHERE state = 'waiting'");
    } catch (const sqlite::Failure& e) {
        throw StoreError(path + ": cannot open the " + kWhat + ": " + e.what());
    }

    bool put(const std::string& id, const std::string& body) override {
        return guarded([&] { put_.bind(1, id).bind(2, body).bind(3, nowSeconds()).run(); });
    }

    std::vector<OutboxItem> due(int64_t now, int limit) override {
        std::vector<OutboxItem> items;
        guarded([&] {
            due_.bind(1, now).bind(2, static_cast<int64_t>(limit));
            while (due_.step())
                items.push_back({due_.text(0), due_.text(1), static_cast<int>(due_.integer(2))});
            due_.reset();
        });
        return items;
    }

    void retryAt(const std::string& id, int64_t at) override {
        guarded([&] { retry_.bind(1, id).bind(2, at).run(); });
    }

    void sent(const std::string& id) override {
        guarded([&] { sent_.bind(1, id).run(); });
    }

    std::vector<std::string> awaitingVerdict() override {
        std::vector<std::string> ids;
        guarded([&] {
            while (awaiting_.step())
                ids.push_back(awaiting_.text(0));
            awaiting_.reset();
        });
        return ids;
    }

    void settle(const std::string& id, const std::string& verdict,
                const std::string& reason) override {
        guarded([&] { settle_.bind(1, id).bind(2, verdict).bind(3, reason).run(); });
    }

    int waiting() override {
        int n = 0;
        guarded([&] {
            if (waiting_.step()) n = static_cast<int>(waiting_.integer(0));
            waiting_.reset();
        });
        return n;
    }

    std::string lastRefusal() override {
        std::string reason;
        guarded([&] {
            if (refusal_.step()) reason = refusal_.text(0);
            refusal_.reset();
        });
        return reason;
    }

  private:
    // A call that fails (another program's lock, a full disk) is logged and changes nothing;
    // the worker tries again on a later round.
    template <class F> bool guarded(F f) {
        std::lock_guard lock(mutex_);
        try {
            f();
            return true;
        } catch (const sqlite::Failure& e) {
            std::fprintf(stderr, "mervola: %s: %s: %s\n", path_.c_str(), kWhat, e.what());
            return false;
        }
    }

    std::string path_;
    sqlite::Opened opened_;
    sqlite::Connection& db_;
    std::mutex mutex_;
    sqlite::Statement put_, due_, retry_, sent_, awaiting_, settle_, waiting_, refusal_;
};

} // namespace

std::unique_ptr<Outbox> openSqliteOutbox(const std::string& path) {
    return std::make_unique<SqliteOutbox>(path);
}

} // namespace mv
