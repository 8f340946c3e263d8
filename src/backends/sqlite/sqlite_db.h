#pragma once
// Private to the SQLite backends (sqlite_settings.cpp, local_game_services.cpp); the game never
// includes this. A connection and a prepared statement that own their handles, and the opening
// routine both stores share: journal settings, table shapes, and moving a damaged file aside.

#include <cstdint>
#include <functional>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mv::sqlite {

// A failed SQLite call. `code` is the extended result code; it tells a damaged file apart from
// one that cannot be reached.
struct Failure : std::runtime_error {
    Failure(int code, const std::string& what) : std::runtime_error(what), code(code) {}
    int code;
};

// Thrown by a load routine that finds rows it cannot use: the file counts as damaged.
struct Damaged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Connection {
  public:
    Connection() = default;
    explicit Connection(sqlite3* db) : db_(db) {}
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* get() const { return db_; }
    // Runs one or more statements that take no parameters.
    void exec(const char* sql) const;
    // The last error of this connection, with the system's reason when there is one.
    std::string lastError() const;

  private:
    sqlite3* db_ = nullptr;
};

class Statement {
  public:
    Statement(const Connection& db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1.
    Statement& bind(int index, int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bindBlob(int index, std::string_view bytes);
    // True while a row is ready. Resets the statement before throwing.
    bool step();
    // Steps to the end, then resets and clears the bindings for the next use.
    void run();
    void reset();

    int type(int column) const { return sqlite3_column_type(stmt_, column); }
    int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) const;
    std::string blob(int column) const;

  private:
    const Connection& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

struct Column {
    const char* name;
    const char* type;
    bool notNull = false;
    bool primaryKey = false;
};

struct TableShape {
    const char* name;
    std::vector<Column> columns;
    const char* createSql; // CREATE TABLE IF NOT EXISTS ..., run on every open
};

// What a store's file holds. `version` is the file's PRAGMA user_version as this build writes
// it; a file with a lower one is brought up to date by `migrate`, which gets the file's version
// and runs in the opening transaction, after the tables exist.
struct Schema {
    int version = 1;
    std::vector<TableShape> tables;
    std::function<void(const Connection&, int fromVersion)> migrate;
};

struct Opened {
    Connection db;
    // The file comes from a newer build (a higher version, or more columns than this build
    // knows): it has been read and must not be written.
    bool newer = false;
};

// Opens `path` for reading and writing with the WAL journal, synchronous=NORMAL and a busy
// timeout, creating it when absent. A file that is not a database, fails quick_check, holds
// tables of another shape or triggers and views the game never makes, or whose rows `load`
// rejects (by throwing Damaged or a corruption Failure) is renamed to "<path>.damaged-<n>"
// (the first free n; its WAL goes with it), one line is logged, and a fresh file is made.
// `load` runs only when the file already holds our tables, before anything is written to it.
// A file from a newer build is loaded and left exactly as it is, with one line logged.
// Anything else that stops the file from being opened or written throws StoreError naming the
// path and the reason. `what` names the store in messages ("settings", "game services").
Opened openStore(const std::string& path, std::string_view what, const Schema& schema,
                 const std::function<void(const Connection&)>& load);

// A further connection to a file openStore has already checked (a worker thread's own).
Connection openChecked(const std::string& path, std::string_view what, int busyTimeoutMs);

// The file found damaged while the game runs is renamed as openStore does, with the same line
// logged; `damage` says what was found. Returns the name it is kept under. Throws StoreError
// when it cannot be moved. Every connection to it must be closed first.
std::string setAside(const std::string& path, std::string_view what, std::string damage);

// The result code says the file is damaged (not a database, corrupt), not merely unreachable.
bool isDamage(int code);

// Primary result code of an extended one: SQLITE_BUSY for SQLITE_BUSY_SNAPSHOT and so on.
inline int primary(int code) {
    return code & 0xff;
}

} // namespace mv::sqlite
