/*
 * Turns libpq's C results and error codes into C++ objects and DbError, whose unavailable flag
 * separates a lost database from a refused statement. A Transaction opens with BEGIN on a borrowed
 * Connection and rolls back on destruction unless commit() went through. Pool hands out Leases,
 * and a Lease returns its connection when destroyed. The idle list and the count of unmade
 * connections are shared between threads and change only under the pool's mutex.
 */
#include "server/pg.h"

#include <cstdlib>
#include <libpq-fe.h>

namespace boards {

namespace {

// libpq ends its messages with a newline; it is cut so the text fits inside a longer line.
std::string lastError(pg_conn* c) {
    std::string e = c ? PQerrorMessage(c) : "out of memory";
    while (!e.empty() && (e.back() == '\n' || e.back() == ' '))
        e.pop_back();
    return e;
}

} // namespace

Result::~Result() {
    if (r_) PQclear(r_);
}

int Result::rows() const {
    return PQntuples(r_);
}

bool Result::null(int row, int col) const {
    return PQgetisnull(r_, row, col) != 0;
}

std::string Result::text(int row, int col) const {
    return std::string(PQgetvalue(r_, row, col), static_cast<size_t>(PQgetlength(r_, row, col)));
}

long long Result::integer(int row, int col) const {
    return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10);
}

long long Result::affected() const {
    return std::strtoll(PQcmdTuples(r_), nullptr, 10);
}

// A constructor that throws gets no destructor call, so the failed connection is finished here,
// after its message has been read.
Connection::Connection(const std::string& conninfo) : c_(PQconnectdb(conninfo.c_str())) {
    if (!c_ || PQstatus(c_) != CONNECTION_OK) {
        std::string why = lastError(c_);
        if (c_) PQfinish(c_);
        throw DbError("cannot connect to the database: " + why, true);
    }
    // Boards and periods are computed in UTC, whatever the server's zone.
    PQclear(PQexec(c_, "SET TIME ZONE 'UTC'"));
}

Connection::~Connection() {
    PQfinish(c_);
}

bool Connection::healthy() const {
    return PQstatus(c_) == CONNECTION_OK;
}

// The time zone belongs to the session, so a reconnected one needs it set again.
bool Connection::reset() {
    PQreset(c_);
    if (!healthy()) return false;
    PQclear(PQexec(c_, "SET TIME ZONE 'UTC'"));
    return true;
}

Result Connection::exec(const std::string& sql,
                        const std::vector<std::optional<std::string>>& params) {
    // These pointers reach into params, which outlives the call.
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params)
        values.push_back(p ? p->c_str() : nullptr);
    pg_result* r = PQexecParams(c_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                values.data(), nullptr, nullptr, 0);
    ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return Result(r);
    std::string state;
    if (r)
        if (const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE)) state = s;
    std::string why = lastError(c_);
    if (r) PQclear(r);
    // Class 08 is a connection failure; 57P01..03 an administrator or crash shutdown.
    const bool gone = !healthy() || state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0;
    // "57P01" marks the database as gone even while the socket still looks fine; "23505" on a
    // healthy connection does not.
    throw DbError(why, gone, state);
}

void Connection::script(const std::string& sql) {
    pg_result* r = PQexec(c_, sql.c_str());
    ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (r) PQclear(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) throw DbError(lastError(c_), !healthy());
}

Transaction::Transaction(Connection& c) : c_(c) {
    c_.exec("BEGIN");
}

Transaction::~Transaction() {
    if (done_ || !c_.healthy()) return;
    try {
        c_.exec("ROLLBACK");
    } catch (const DbError&) {
        // The connection broke: the server has rolled the transaction back itself.
    }
}

// If COMMIT throws, done_ stays false and the destructor still attempts the rollback.
void Transaction::commit() {
    c_.exec("COMMIT");
    done_ = true;
}

// Connects nothing yet: size is the number of connections borrow() may still make.
Pool::Pool(std::string conninfo, int size) : conninfo_(std::move(conninfo)), unmade_(size) {}

Pool::Lease::~Lease() {
    if (c_) pool_.giveBack(std::move(c_));
}

Pool::Lease Pool::borrow(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    if (!freed_.wait_for(lock, wait, [&] { return !idle_.empty() || unmade_ > 0; }))
        throw DbError("every database connection is busy", true);
    if (!idle_.empty()) {
        std::unique_ptr<Connection> c = std::move(idle_.back());
        idle_.pop_back();
        // Reconnecting can block on the network, and giveBack() takes the same mutex, so the lock
        // must go first.
        lock.unlock();
        if (!c->healthy() && !c->reset()) {
            giveBack(std::move(c));
            throw DbError("the database cannot be reached", true);
        }
        return Lease(*this, std::move(c));
    }
    // The slot is claimed before unlocking, so simultaneous borrowers cannot exceed the pool's
    // size; a failed connect puts it back and wakes a waiter.
    --unmade_;
    lock.unlock();
    try {
        return Lease(*this, std::make_unique<Connection>(conninfo_));
    } catch (...) {
        std::lock_guard again(mutex_);
        ++unmade_;
        freed_.notify_one();
        throw;
    }
}

void Pool::giveBack(std::unique_ptr<Connection> c) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(c));
    freed_.notify_one();
}

} // namespace boards
