#pragma once
// Game services: leaderboards and achievements.
// Names (as the game knows them) map to service identifiers from the config file.
// reportScore and unlock never block the caller: they are queued and written by a worker.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

struct LeaderboardEntry {
    int64_t score = 0;
    std::string date;  // "YYYY-MM-DD HH:MM", local time
    int64_t order = 0; // when it was reported, among the board's entries: larger is more recent
};

struct AchievementState {
    std::string name;
    std::string id;
    bool unlocked = false;
    std::string date; // empty while locked
};

class GameServices {
  public:
    virtual ~GameServices() = default;
    virtual void initialise() = 0;
    virtual bool isInitialised() const = 0;
    // Identifier configured for a name, empty when the name is unknown; it lives as long as
    // the services do. Names are looked up without a copy: the game passes its literals.
    virtual std::string_view leaderboardId(std::string_view name) const = 0;
    virtual std::string_view achievementId(std::string_view name) const = 0;
    // Queued; unknown names are ignored (with one log line).
    virtual void reportScore(std::string_view leaderboardName, int64_t score) = 0;
    virtual void unlock(std::string_view achievementName) = 0;
    // For the in-game screens: what the file holds together with what still waits to be
    // written. Never waits for the writes themselves (another program may hold the file).
    virtual std::vector<LeaderboardEntry> best(const std::string& leaderboardName, int count) = 0;
    virtual std::vector<AchievementState> achievements() = 0;
    virtual std::vector<std::string> leaderboardNames() const = 0;
    // Waits until every queued write has been committed, or `limit` has passed (shutdown).
    // Returns how many writes are still waiting.
    virtual std::size_t flush(std::chrono::milliseconds limit) = 0;
    // The same without a practical limit (tests).
    void flush() { flush(std::chrono::minutes(1)); }
};

// Name -> id. Found by any string type (std::less<>), so a lookup by a literal makes no string.
using ServiceIdMap = std::map<std::string, std::string, std::less<>>;

struct ServiceIds {
    ServiceIdMap leaderboards;
    ServiceIdMap achievements;
    // The names in the order the screens list them; names left out follow in name order.
    std::vector<std::string> leaderboardOrder;
    std::vector<std::string> achievementOrder;

    bool operator==(const ServiceIds&) const = default;
};

// Seconds since the Unix epoch. Reports and unlocks are stamped when they are called, on the
// caller's thread.
using ServicesClock = std::function<int64_t()>;

} // namespace mv
