#pragma once
// A client of the board server for its tests and the load generator (the game itself speaks
// through its own game-services backend): signed requests as the protocol wants them, on one
// keep-alive connection to 127.0.0.1.

#include "backends/sodium/identity.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace httplib {
class Client;
}

namespace boards {

struct Reply {
    int status = 0; // 0: no answer (the connection failed)
    std::string body;
    nlohmann::json json() const; // null when the body is not JSON
    std::string error() const;   // the "error" member, empty when none
};

class SignedClient {
  public:
    SignedClient(int port, mv::Identity identity);
    ~SignedClient();

    const mv::Identity& identity() const { return id_; }

    // A signed POST. `timestamp` and `nonce` default to now and a fresh one; `player` to this
    // identity's id (tests give others to check the guards).
    struct Signing {
        int64_t timestamp = 0;
        std::string nonce;
        std::string player;
        bool forge = false; // sign, then change one digit of the signature
    };
    Reply post(const std::string& path, const std::string& body, const Signing& s);
    Reply post(const std::string& path, const std::string& body) { return post(path, body, {}); }
    Reply get(const std::string& path);

    Reply registerAs(const std::string& name);
    Reply submit(const std::string& game, const std::string& mode, int64_t score,
                 const std::string& replay, const std::string& rules);

  private:
    mv::Identity id_;
    std::unique_ptr<httplib::Client> http_;
};

} // namespace boards
