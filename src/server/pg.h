#pragma once
// A thin layer over libpq: connections, parameterised statements (text parameters only, never
// spliced into the SQL), results as text, and a pool the request threads borrow from.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace boards {

// A statement failed. `unavailable` when the database cannot be reached (the connection broke
// or was never made): the request is answered 503 and the client tries again later.
struct DbError : std::runtime_error {
    DbError(const std::string& what, bool unavailable, std::string sqlState = {})
        : std::runtime_error(what), unavailable(unavailable), sqlState(std::move(sqlState)) {}
    bool unavailable;
    std::string sqlState; // e.g. "23505" unique violation; empty when unknown
};

class Result {
  public:
    explicit Result(pg_result* r) : r_(r) {}
    Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    Result& operator=(Result&&) = delete;
    ~Result();
    int rows() const;
    bool null(int row, int col) const;
    std::string text(int row, int col) const;
    long long integer(int row, int col) const;
    long long affected() const; // rows an INSERT, UPDATE or DELETE touched

  private:
    pg_result* r_;
};

class Connection {
  public:
    // Throws DbError (unavailable) when the server cannot be reached.
    explicit Connection(const std::string& conninfo);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // One statement with $1.. parameters; a null optional is SQL NULL. Throws DbError.
    Result exec(const std::string& sql, const std::vector<std::optional<std::string>>& params = {});
    // Several statements without parameters (the schema).
    void script(const std::string& sql);
    bool healthy() const;
    // Reconnects a broken connection; false when the server is still unreachable.
    bool reset();

  private:
    pg_conn* c_;
};

// A transaction on a connection: rolled back unless commit() was called.
class Transaction {
  public:
    explicit Transaction(Connection& c);
    ~Transaction();
    void commit();
    Connection& db() { return c_; }

  private:
    Connection& c_;
    bool done_ = false;
};

// Connections for the request threads. borrow() waits up to `wait` for a free one and throws
// DbError (unavailable) after it. A connection found broken is reconnected before it is lent.
class Pool {
  public:
    Pool(std::string conninfo, int size);

    class Lease {
      public:
        Lease(Pool& p, std::unique_ptr<Connection> c) : pool_(p), c_(std::move(c)) {}
        Lease(Lease&& o) noexcept = default;
        ~Lease();
        Connection& operator*() { return *c_; }
        Connection* operator->() { return c_.get(); }

      private:
        Pool& pool_;
        std::unique_ptr<Connection> c_;
    };
    Lease borrow(std::chrono::milliseconds wait = std::chrono::milliseconds(2000));

  private:
    void giveBack(std::unique_ptr<Connection> c);
    std::string conninfo_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int unmade_; // connections not made yet (or dropped because broken)
};

} // namespace boards
