#include "backends/sqlite/sqlite_db.h"

#include "backends/sqlite/sqlite_platform.h"
#include "engine/settings_store.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <strings.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace mv::sqlite {

namespace {

// Milliseconds a connection waits on another's lock before giving up with SQLITE_BUSY.
constexpr int kOpenBusyTimeoutMs = 3000;

std::string errorOf(sqlite3* db) {
    std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    int sys = db ? sqlite3_system_errno(db) : 0;
    if (sys != 0) message += " (" + std::string(std::strerror(sys)) + ")";
    return message;
}

[[noreturn]] void unreachable(const std::string& path, std::string_view what,
                              const std::string& reason) {
    throw StoreError(path + ": cannot open " + std::string(what) + " file: " + reason);
}

// SQLite's own report of a failed open carries the errno of its last attempt (a read-only
// retry), which for an unwritable directory reads "No such file or directory". Ask the file
// system what actually stands in the way.
std::string whyCannotOpen(const std::string& path, sqlite3* db) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status file = fs::status(path, ec);
    if (fs::is_directory(file)) return "it is a directory";
    std::string why;
    if (fs::exists(file)) {
        if (access(path.c_str(), R_OK | W_OK) != 0)
            why.append("cannot read and write it (").append(std::strerror(errno)).append(")");
        return why.empty() ? errorOf(db) : why;
    }
    fs::path parentPath = fs::path(path).parent_path();
    const std::string dir = parentPath.empty() ? std::string(1, '.') : parentPath.string();
    fs::file_status parent = fs::status(dir, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        why.append("cannot reach ").append(dir).append(" (").append(ec.message()).append(")");
    else if (!fs::exists(parent))
        why.append("directory ").append(dir).append(" does not exist");
    else if (!fs::is_directory(parent))
        why.append(dir).append(" is not a directory");
    else if (access(dir.c_str(), W_OK | X_OK) != 0)
        why.append("cannot create files in ")
            .append(dir)
            .append(" (")
            .append(std::strerror(errno))
            .append(")");
    return why.empty() ? errorOf(db) : why;
}

// Opens (creating when absent) and insists on a writable handle: SQLite quietly falls back to
// read-only for a file without write permission, which would only show at the first write.
// A link whose target does not exist would make SQLite create that target, wherever it points:
// the game makes its files only where the data directory says.
void refuseDanglingLinks(const std::string& path, std::string_view what) {
    namespace fs = std::filesystem;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string name = path + suffix;
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(name, ec)) || fs::exists(fs::status(name, ec)))
            continue;
        fs::path target = fs::read_symlink(name, ec);
        unreachable(path, what,
                    (suffix[0] ? name : std::string("it")) + " is a symbolic link to " +
                        target.string() +
                        ", which does not exist; the game makes no file through a link");
    }
}

Connection connect(const std::string& path, std::string_view what) {
    preparePlatform();
    refuseDanglingLinks(path, what);
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK) unreachable(path, what, whyCannotOpen(path, raw));
    sqlite3_extended_result_codes(raw, 1);
    if (sqlite3_db_readonly(raw, "main") == 1) unreachable(path, what, "the file is read-only");
    // A data file is outside input: no statement it holds (a trigger, a view) may reach
    // functions with side effects, and nothing may write the file's structure directly.
    // (The second is what PRAGMA trusted_schema=OFF sets, without a statement to parse.)
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return db;
}

void quickCheck(const Connection& db) {
    Statement check(db, "PRAGMA quick_check(1)");
    if (!check.step()) throw Damaged("quick_check gave no answer");
    std::string first = check.text(0);
    if (first != "ok") throw Damaged("quick_check: " + first);
}

// The game writes UTF-8 files only. The header's text encoding (bytes 56-59, big-endian: 1 for
// UTF-8) can hold another value and still pass quick_check, yet then the statements the stores
// prepare fail. A new, empty file has no header yet.
void checkEncoding(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[60] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return;
    const uint32_t encoding = (uint32_t{header[56]} << 24) | (uint32_t{header[57]} << 16) |
                              (uint32_t{header[58]} << 8) | uint32_t{header[59]};
    if (encoding != 1 && encoding != 0)
        throw Damaged("its header names text encoding " + std::to_string(encoding) + ", not UTF-8");
}

// The file has no bytes yet (the first run's case): there is nothing to inspect, only tables to
// make. SQLite reads a file of no bytes as an empty database whatever lies beside it (it drops
// a WAL found there).
bool holdsNothing(const Connection& db) {
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = -1;
    return sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK &&
           file && file->pMethods && file->pMethods->xFileSize(file, &size) == SQLITE_OK &&
           size == 0;
}

enum class Shape {
    Empty, // no tables of its own: new, or emptied
    Ours,  // our tables, as this build makes them
    Newer, // our tables with columns added after ours: a newer build's file
};

// A file that holds tables must hold at least one of ours, and each of ours it holds must
// begin with exactly our columns; more columns after ours mean a newer build made it. The game
// makes no triggers or views: one found in the file was put there by someone else and would
// run on our writes, so the file counts as foreign.
Shape checkShapes(const Connection& db, const std::vector<TableShape>& tables) {
    Statement planted(db, "SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view')");
    if (planted.step()) {
        std::string what = planted.text(0) + " " + planted.text(1);
        planted.reset();
        throw Damaged("it holds a " + what + " the game did not make");
    }
    // Every object counts, whatever its type column holds: SQLite builds the schema from the
    // SQL, so a table whose type reads otherwise (a blob 'table', found by fuzzing) still exists.
    Statement userTables(db, "SELECT count(*) FROM sqlite_master "
                             "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    userTables.step();
    if (userTables.integer(0) == 0) return Shape::Empty;

    Statement columns(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)");
    int ours = 0;
    bool extra = false;
    for (const TableShape& table : tables) {
        columns.bind(1, std::string_view(table.name));
        std::size_t index = 0;
        while (columns.step()) {
            if (index >= table.columns.size()) {
                extra = true;
                ++index;
                continue;
            }
            const Column& want = table.columns[index++];
            bool same = columns.text(0) == want.name &&
                        strcasecmp(columns.text(1).c_str(), want.type) == 0 &&
                        (columns.integer(2) != 0) == want.notNull &&
                        (columns.integer(3) != 0) == want.primaryKey;
            if (!same) {
                columns.reset();
                throw Damaged(std::string("table ") + table.name + " has the wrong columns");
            }
        }
        columns.reset();
        if (index == 0) continue; // absent: created below
        if (index < table.columns.size())
            throw Damaged(std::string("table ") + table.name + " lacks columns");
        ++ours;
    }
    if (ours == 0) throw Damaged("it holds none of the expected tables");
    return extra ? Shape::Newer : Shape::Ours;
}

int userVersion(const Connection& db) {
    Statement version(db, "PRAGMA user_version");
    return version.step() ? static_cast<int>(version.integer(0)) : 0;
}

// While a file is being inspected, closing the connection must leave it and its WAL as they
// are: SQLite would checkpoint the WAL into the file and delete it, and both belong to the
// kept damaged copy as found.
void keepWalOnClose(const Connection& db, bool keep) {
    int flag = keep ? 1 : 0;
    sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &flag);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, flag, nullptr);
}

// `fromVersion` is the file's version as found; -1 for a file without our tables.
void configure(const Connection& db, const Schema& schema, int fromVersion) {
    // WAL with synchronous=NORMAL: a commit is in the WAL file (the OS's page cache) before it
    // returns, so killing the process never loses one; only a power cut may lose the last few.
    {
        Statement journal(db, "PRAGMA journal_mode=WAL");
        if (journal.step() && journal.text(0) != "wal")
            std::fprintf(stderr, "mervola: %s cannot use a WAL journal; using %s\n",
                         sqlite3_db_filename(db.get(), "main"), journal.text(0).c_str());
    }
    db.exec("PRAGMA synchronous=NORMAL");
    // A file that is already as this build makes it is not written at all, so that another
    // program's lock on it does not keep the game from starting.
    if (fromVersion == schema.version) {
        Statement present(db,
                          "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1");
        bool all = true;
        for (const TableShape& table : schema.tables) {
            present.bind(1, std::string_view(table.name));
            all = all && present.step() && present.integer(0) == 1;
            present.reset();
        }
        if (all) return;
    }
    db.exec("BEGIN IMMEDIATE");
    try {
        for (const TableShape& table : schema.tables)
            db.exec(table.createSql);
        if (fromVersion >= 0 && fromVersion < schema.version && schema.migrate)
            schema.migrate(db, fromVersion);
        if (fromVersion != schema.version)
            db.exec(("PRAGMA user_version=" + std::to_string(schema.version)).c_str());
        db.exec("COMMIT");
        // A migration may have dropped most of the rows (one per cut to one per game): give
        // the space back. Without room for the copy it needs, the file just stays as large.
        if (fromVersion >= 0 && fromVersion < schema.version)
            sqlite3_exec(db.get(), "VACUUM", nullptr, nullptr, nullptr);
    } catch (...) {
        if (!sqlite3_get_autocommit(db.get()))
            sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Free means no file of that name and no WAL or journal left beside it either.
std::string freeDamagedName(const std::string& path) {
    for (int n = 1;; ++n) {
        std::string candidate = path + ".damaged-" + std::to_string(n);
        bool taken = false;
        for (const char* suffix : {"", "-wal", "-journal"}) {
            std::error_code ec;
            taken = taken || std::filesystem::exists(
                                 std::filesystem::symlink_status(candidate + suffix, ec));
        }
        if (!taken) return candidate;
    }
}

// The WAL travels with its file so the kept copy opens as it was; the shared-memory index is
// only a cache of the WAL and is rebuilt from it.
std::string moveAside(const std::string& path, std::string_view what) {
    std::string target = freeDamagedName(path);
    std::error_code ec;
    std::filesystem::rename(path, target, ec);
    if (ec) unreachable(path, what, "cannot move the damaged file aside: " + ec.message());
    for (const char* suffix : {"-wal", "-journal"}) {
        if (std::filesystem::exists(path + suffix, ec))
            std::filesystem::rename(path + suffix, target + suffix, ec);
    }
    std::filesystem::remove(path + "-shm", ec);
    return target;
}

} // namespace

bool isDamage(int code) {
    int p = primary(code);
    return p == SQLITE_NOTADB || p == SQLITE_CORRUPT || p == SQLITE_FORMAT;
}

std::string setAside(const std::string& path, std::string_view what, std::string damage) {
    std::replace(damage.begin(), damage.end(), '\n', ' ');
    std::string kept = moveAside(path, what);
    std::fprintf(stderr, "mervola: %s file %s is damaged (%s); kept as %s, starting afresh\n",
                 std::string(what).c_str(), path.c_str(), damage.c_str(), kept.c_str());
    return kept;
}

Connection::~Connection() {
    sqlite3_close_v2(db_);
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

void Connection::exec(const char* sql) const {
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw Failure(rc, lastError());
}

std::string Connection::lastError() const {
    return errorOf(db_);
}

Statement::Statement(const Connection& db, std::string_view sql) : db_(db) {
    int rc =
        sqlite3_prepare_v2(db.get(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) throw Failure(rc, db.lastError());
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindBlob(int index, std::string_view bytes) {
    sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Failure failure(rc, db_.lastError());
    reset();
    throw failure;
}

void Statement::run() {
    while (step()) {
    }
    reset();
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::string Statement::text(int column) const {
    const unsigned char* s = sqlite3_column_text(stmt_, column);
    return s ? std::string(reinterpret_cast<const char*>(s),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
}

std::string Statement::blob(int column) const {
    const void* b = sqlite3_column_blob(stmt_, column);
    return b ? std::string(static_cast<const char*>(b),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
}

Opened openStore(const std::string& path, std::string_view what, const Schema& schema,
                 const std::function<void(const Connection&)>& load) {
    // Two copies of the game starting together both find the file new and race to set it up;
    // SQLite answers one of them "locked" at once where waiting cannot help (two readers that
    // both want to write). The loser starts over until the other has finished.
    const auto giveUp =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpenBusyTimeoutMs);
    for (int attempt = 0;; ++attempt) {
        std::string damage;
        {
            Connection db = connect(path, what);
            sqlite3_busy_timeout(db.get(), kOpenBusyTimeoutMs);
            keepWalOnClose(db, true);
            try {
                // Everything up to configure() only reads: a file found damaged is kept
                // byte for byte as it was.
                Shape shape = Shape::Empty;
                if (!holdsNothing(db)) {
                    checkEncoding(path);
                    quickCheck(db);
                    shape = checkShapes(db, schema.tables);
                }
                int version = shape == Shape::Empty ? -1 : userVersion(db);
                if (shape != Shape::Empty && load) load(db);
                if (shape == Shape::Newer || version > schema.version) {
                    // Left as found, its WAL included: the newer build reads it next time.
                    std::fprintf(stderr,
                                 "mervola: %s file %s was written by a newer version of the "
                                 "game; it is opened read-only and this run's changes are not "
                                 "saved\n",
                                 std::string(what).c_str(), path.c_str());
                    return {.db = std::move(db), .newer = true};
                }
                keepWalOnClose(db, false);
                configure(db, schema, version);
                return {.db = std::move(db)};
            } catch (const Damaged& e) {
                damage = e.what();
            } catch (const Failure& e) {
                if (primary(e.code) == SQLITE_BUSY && std::chrono::steady_clock::now() < giveUp) {
                    --attempt;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    continue;
                }
                if (!isDamage(e.code)) unreachable(path, what, e.what());
                damage = e.what();
            }
        } // closed before the file is moved
        if (attempt > 0) {
            std::replace(damage.begin(), damage.end(), '\n', ' ');
            unreachable(path, what, "a fresh file is damaged too: " + damage);
        }
        setAside(path, what, damage);
    }
}

Connection openChecked(const std::string& path, std::string_view what, int busyTimeoutMs) {
    Connection db = connect(path, what);
    sqlite3_busy_timeout(db.get(), busyTimeoutMs);
    try {
        db.exec("PRAGMA synchronous=NORMAL");
    } catch (const Failure& e) {
        unreachable(path, what, e.what());
    }
    return db;
}

} // namespace mv::sqlite
