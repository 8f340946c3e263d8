#pragma once
// The game's config file (TOML): house-ad switches and unit ids, and the service identifiers
// behind the leaderboard and achievement names the game uses. Every key is optional.
//
//   [ads]           enabled = bool, banner_unit = "id", interstitial_unit = "id"
//   [leaderboards]  leaderboard_mervola_classic / _arcade / _relax = "id"
//   [achievements]  proficient, expert, skilled, master, advance, excellent = "id"
//   [services]      url = "http://host:port" (the board server; none by default), name = "..."

#include "engine/game_services.h"

#include <stdexcept>
#include <string>

namespace mv {

// "<file>:<line>: <what>" for a syntax error, an unknown key, table or name, a wrong type or an
// empty id; "<file>: cannot open" when the file cannot be read.
struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The names the game knows, mapped to their default ids, in the order the screens list them.
ServiceIds defaultServiceIds();

struct Config {
    bool adsEnabled = true;
    std::string bannerUnitId = "mervola-house-banner-1";
    std::string interstitialUnitId = "mervola-house-interstitial-1";
    ServiceIds services = defaultServiceIds();
    std::string servicesUrl; // the board server; empty: the local boards only
    std::string playerName;  // the name on the online boards; empty: one made from the id

    bool operator==(const Config&) const = default;
};

// Reads `path`; keys left out keep the defaults above. Throws ConfigError.
Config loadConfig(const std::string& path);
// The same for the text of a file; `name` stands for the file in the messages.
Config parseConfig(const std::string& text, const std::string& name);

// A commented config file holding every default, for the player to edit (written on first run).
std::string defaultConfigText();

} // namespace mv
