#pragma once

#include "engine/game_services.h"
#include "engine/online.h"

#include <chrono>
#include <memory>
#include <string>

namespace mv {

struct OnlineServicesDesc {
    std::string url;                     // the board server, "http://host:port"
    std::string name;                    // the player's display name
    std::string rulesVersion;            // sent with every game: the server refuses other rules
    std::unique_ptr<GameServices> local; // today's local services: every call goes there too
    std::unique_ptr<Outbox> outbox;
    RequestSigner signer;
    // The wait before the first retry of a game that could not be sent; each retry doubles
    // it, up to `longestRetry`.
    std::chrono::seconds firstRetry{2};
    std::chrono::seconds longestRetry{300};
    // How long the board screen's copy of a board is used before it is fetched again.
    std::chrono::seconds boardAge{5};
};

// Game services that keep everything the local ones do and also send each finished game to the
// board server, from a worker thread through the outbox, with retries and backoff. The frame
// never waits on the network: boards and replays are fetched by the worker and read from its
// copies.
std::unique_ptr<GameServices> openOnlineGameServices(OnlineServicesDesc desc);

} // namespace mv
