#pragma once
// What an online game-services backend borrows from others: a durable outbox for the games it
// has still to send (kept in the data directory, so that nothing is lost while offline or when
// the game is closed), and the player's signature over its requests.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

struct OutboxItem {
    std::string id;   // the game's id
    std::string body; // the request that sends it
    int tries = 0;
};

// Safe to call from any thread. Each call is durable when it returns.
class Outbox {
  public:
    virtual ~Outbox() = default;
    // A new game to send; a second put of the same id changes nothing. False when it could not
    // be stored (the caller keeps it and tries again).
    virtual bool put(const std::string& id, const std::string& body) = 0;
    // Up to `limit` games waiting to be sent whose next try is due at `now` (seconds since the
    // epoch), oldest first.
    virtual std::vector<OutboxItem> due(int64_t now, int limit) = 0;
    // The try failed for now: the next one at `at`.
    virtual void retryAt(const std::string& id, int64_t at) = 0;
    // The server took the game: its request is dropped, its verdict awaited.
    virtual void sent(const std::string& id) = 0;
    // The games sent whose verdict has not come yet.
    virtual std::vector<std::string> awaitingVerdict() = 0;
    // The verdict: "ranked", or "refused" with the server's reason.
    virtual void settle(const std::string& id, const std::string& verdict,
                        const std::string& reason) = 0;
    // Games not sent yet.
    virtual int waiting() = 0;
    // The reason of the last game refused, unless a later game has been ranked; empty when none.
    virtual std::string lastRefusal() = 0;
};

// Signs a request: the player's id and key, and the signature over the method, the path, the
// timestamp, the nonce and the body.
struct RequestSigner {
    std::string playerId;
    std::string publicKey; // hex
    std::function<std::string(std::string_view method, std::string_view path, int64_t timestamp,
                              std::string_view nonce, std::string_view body)>
        sign;
    std::function<std::string()> nonce; // a fresh random nonce, hex
};

} // namespace mv
