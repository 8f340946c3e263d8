#pragma once

#include "engine/game_services.h"

#include <memory>
#include <string>

namespace mv {

// SQLite file at `path`. Throws StoreError when it cannot be created. A file that is not a
// readable game-services database is renamed to "<path>.damaged-<n>" and a fresh one is made.
std::unique_ptr<GameServices> openLocalGameServices(const std::string& path, ServiceIds ids);
// The same with another clock (tests).
std::unique_ptr<GameServices> openLocalGameServices(const std::string& path, ServiceIds ids,
                                                    ServicesClock clock);
// The same services in memory only: nothing is written, no file or directory is needed.
std::unique_ptr<GameServices> makeMemoryGameServices(ServiceIds ids, ServicesClock clock = nullptr);

} // namespace mv
