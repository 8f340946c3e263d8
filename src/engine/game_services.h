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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

struct LeaderboardEntry {
    int64_t score = 0;
    std::string date;  // "YYYY-MM-DD HH:MM", local time
    int64_t order = 0; // when it was reported, among the board's entries: larger is more recent
};

// A row of an online board: a player's best game in the board's period.
struct OnlineRow {
    int64_t rank = 0;
    std::string name; // the player's display name
    int64_t score = 0;
    std::string game; // the game's id, to watch its replay
    bool mine = false;
};

// The board of everyone, as last fetched. `reachable` is false with no server configured or
// while it cannot be reached; `status` is then the one line the boards screen shows.
struct OnlineBoard {
    bool reachable = false;
    std::string status;
    std::vector<OnlineRow> top;    // the top ten
    std::vector<OnlineRow> around; // the player's own row with up to two on each side
};

struct AchievementState {
    std::string name;
    std::string id;
    bool unlocked = false;
    std::string date; // empty while locked
};

// The periods of an online board: each player's best of all time, of this week, of today.
enum class BoardPeriod { All, Week, Day };

// The achievements the board server has unlocked from the player's verified games, as last
// fetched. `known` is false until an answer has come, and again while the server cannot be
// reached: the screens then show only this device's achievements.
struct OnlineAchievements {
    bool known = false;
    std::vector<AchievementState> unlocked; // by the game's names; the date in UTC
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
    // Online boards. A backend without a server has none: it takes no games and says so.
    // True when finished games should be handed to submitGame.
    virtual bool takesGames() const { return false; }
    // A finished game: its mode (scene 1..3), the score of its board row and its replay, made
    // by `replay` off the frame. Never blocks the caller.
    virtual void submitGame(int /*scene*/, int64_t /*score*/,
                            std::function<std::string()>&& /*replay*/) {}
    // The board of everyone for a leaderboard name and a period, as last fetched: never waits
    // for the network unless `wait` (the command line) is set, and then for a few seconds at most.
    virtual OnlineBoard onlineBoard(std::string_view /*leaderboardName*/,
                                    BoardPeriod /*period*/ = BoardPeriod::All,
                                    bool /*wait*/ = false) {
        return {.status = "Online boards are off: no server is configured"};
    }
    // The player's achievements as the board server has checked them, as last fetched; never
    // waits for the network.
    virtual OnlineAchievements onlineAchievements() { return {}; }
    // A ranked game's replay, fetched from the server (null when it cannot be had).
    virtual std::optional<std::string> onlineReplay(const std::string& /*game*/) {
        return std::nullopt;
    }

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
