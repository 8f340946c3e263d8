// Stored settings in an SQLite file, and their in-memory twin for tests.

#include "backends/sqlite/sqlite_settings.h"

#include "backends/sqlite/sqlite_db.h"

#include <limits>
#include <optional>

namespace mv {

namespace {

const std::vector<sqlite::TableShape> kSettingsTables = {
    {.name = "settings",
     .columns = {{.name = "key", .type = "TEXT", .primaryKey = true},
                 {.name = "value", .type = "INTEGER", .notNull = true}},
     .createSql = "CREATE TABLE IF NOT EXISTS settings("
                  "key TEXT PRIMARY KEY, value INTEGER NOT NULL)"},
};

using ValueMap = std::map<std::string, int, std::less<>>;

// Reads come from `values_`, which the file fills at open and every write keeps in step: the
// game reads the best score every frame. Not thread-safe: the game's main thread owns it.
class SqliteSettings final : public SettingsStore {
  public:
    explicit SqliteSettings(const std::string& path)
        : path_(path), db_(sqlite::openStore(path, "settings", kSettingsTables,
                                             [this](const sqlite::Connection& db) { load(db); })),
          upsert_(std::in_place, db_,
                  "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                  "ON CONFLICT(key) DO UPDATE SET value = excluded.value") {}

    int getInt(std::string_view key) override {
        auto it = values_.find(key);
        return it == values_.end() ? 0 : it->second;
    }

    // Autocommit: the row is in the WAL before this returns. The map changes only once the
    // file has it, so a failed write leaves both as they were.
    void setInt(std::string_view key, int value) override {
        auto it = values_.find(key);
        if (it != values_.end() && it->second == value) return;
        try {
            upsert_->bind(1, key).bind(2, static_cast<int64_t>(value)).run();
        } catch (const sqlite::Failure& e) {
            throw StoreError(path_ + ": cannot write setting \"" + std::string(key) +
                             "\": " + e.what());
        }
        if (it != values_.end())
            it->second = value;
        else
            values_.emplace(key, value);
    }

    std::map<std::string, int> all() override { return {values_.begin(), values_.end()}; }

  private:
    void load(const sqlite::Connection& db) {
        values_.clear();
        sqlite::Statement rows(db, "SELECT key, value FROM settings");
        while (rows.step()) {
            if (rows.type(0) != SQLITE_TEXT || rows.type(1) != SQLITE_INTEGER) {
                rows.reset();
                throw sqlite::Damaged("a setting is not a text key with an integer value");
            }
            int64_t v = rows.integer(1);
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
                rows.reset();
                throw sqlite::Damaged("setting \"" + rows.text(0) + "\" is out of range");
            }
            values_.emplace(rows.text(0), static_cast<int>(v));
        }
    }

    std::string path_;
    ValueMap values_; // before db_: the open fills it
    sqlite::Connection db_;
    std::optional<sqlite::Statement> upsert_;
};

} // namespace

std::unique_ptr<SettingsStore> openSqliteSettings(const std::string& path) {
    return std::make_unique<SqliteSettings>(path);
}

} // namespace mv
