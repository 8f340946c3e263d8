#pragma once
// mervola-boards: the online boards. HTTP with JSON; every state in PostgreSQL, so that several
// servers can run behind one address. Games are ranked only once a verifier has played their
// replay with the game's own rules (server/verifier.h).

#include <cstddef>
#include <memory>
#include <string>

namespace boards {

struct ServerConfig {
    std::string conninfo; // libpq connection string
    std::string host = "127.0.0.1";
    int port = 8740; // 0: any free port (port() tells which)
    int httpThreads = 16;
    int dbConnections = 16;      // for the request threads; each verifier has one more
    int verifiers = 2;           // verifier threads, each playing one replay at a time
    std::string verifierProgram; // the program run with --verify to play a replay
    int verifyTimeoutSeconds = 120;
    std::size_t bodyLimit = std::size_t{4} << 20; // bytes
    int readTimeoutSeconds = 5;  // a client that stops sending its request is cut off then
    int clockSkewSeconds = 300;  // how far a request's timestamp may be from the server's clock
    int playerPerMinute = 120;   // signed requests per player and minute
    int addressPerMinute = 1200; // requests per client address and minute
};

class BoardServer {
  public:
    // Connects, makes the schema when missing and binds the address. Throws std::runtime_error.
    explicit BoardServer(ServerConfig config);
    ~BoardServer();
    int port() const;
    // Serves (and verifies) until stop(); returns then.
    void run();
    // From any thread, or a signal handler's thread.
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Display names: 2 to 20 characters, ASCII letters, digits, space, '-', '_' and '.', neither
// starting nor ending with a space. Empty when fine, else the reason.
std::string checkDisplayName(const std::string& name);

} // namespace boards
