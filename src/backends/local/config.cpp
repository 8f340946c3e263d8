// Reading and writing the config file with toml++. Every problem is reported with the line it
// is on; when a file has several, the first in the file is the one named.

#include "backends/local/config.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <toml++/toml.h>

namespace mv {

namespace {

struct Problem {
    uint32_t line;
    std::string what;
};

class Reader {
  public:
    explicit Reader(Config& config) : config_(config) {}

    void read(const toml::table& root) {
        for (auto&& [key, node] : root) {
            std::string name(key.str());
            if (name == "ads" || name == "leaderboards" || name == "achievements" ||
                name == "services") {
                if (!node.is_table()) {
                    problem(key, node, name + " must be a table");
                    continue;
                }
                if (name == "ads")
                    readAds(*node.as_table());
                else if (name == "services")
                    readServices(*node.as_table());
                else if (name == "leaderboards")
                    readIds(*node.as_table(), name, "leaderboard", config_.services.leaderboards);
                else
                    readIds(*node.as_table(), name, "achievement", config_.services.achievements);
            } else {
                unknown(key, node, name);
            }
        }
    }

    const std::optional<Problem>& first() const { return first_; }

  private:
    void readAds(const toml::table& ads) {
        for (auto&& [key, node] : ads) {
            std::string name = "ads." + std::string(key.str());
            if (key == "enabled") {
                if (node.is_boolean())
                    config_.adsEnabled = node.as_boolean()->get();
                else
                    problem(key, node, name + " must be a boolean");
            } else if (key == "banner_unit") {
                readId(key, node, name, config_.bannerUnitId);
            } else if (key == "interstitial_unit") {
                readId(key, node, name, config_.interstitialUnitId);
            } else {
                unknown(key, node, name);
            }
        }
    }

    // The board server's address (http or https, nothing to run or to open) and the name the
    // player shows there.
    void readServices(const toml::table& services) {
        for (auto&& [key, node] : services) {
            std::string name = "services." + std::string(key.str());
            if (key == "url") {
                std::string url;
                if (!readId(key, node, name, url)) continue;
                const bool scheme = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
                bool plain = url.size() <= 200;
                for (char c : url)
                    plain = plain && c > ' ' && c < 127;
                if (!scheme || !plain)
                    problem(key, node, name + " must be an http:// or https:// address");
                else
                    config_.servicesUrl = url;
            } else if (key == "name") {
                readId(key, node, name, config_.playerName);
            } else {
                unknown(key, node, name);
            }
        }
    }

    // Only the names the game uses may be given; two names sharing an id would merge their
    // scores or unlocks, so that is refused too.
    void readIds(const toml::table& table, const std::string& section, const char* kind,
                 ServiceIdMap& ids) {
        std::map<std::string, uint32_t> setAt; // name -> line, for names this file sets
        for (auto&& [key, node] : table) {
            std::string name(key.str());
            if (node.is_table()) {
                unknown(key, node, section + "." + name);
            } else if (!ids.count(name)) {
                problem(key, node, "unknown " + std::string(kind) + " " + name);
            } else if (readId(key, node, section + "." + name, ids[name])) {
                setAt[name] = lineOf(key, node);
            }
        }
        for (const auto& [name, line] : setAt)
            for (const auto& [other, id] : ids)
                if (other != name && id == ids[name]) {
                    auto otherAt = setAt.find(other);
                    bool laterInFile = otherAt == setAt.end() || otherAt->second < line;
                    if (laterInFile)
                        report(line, section + "." + name + " repeats the id \"" + id + "\" of " +
                                         section + "." + other);
                }
    }

    bool readId(const toml::key& key, const toml::node& node, const std::string& name,
                std::string& into) {
        if (!node.is_string()) {
            problem(key, node, name + " must be a string");
            return false;
        }
        if (node.as_string()->get().empty()) {
            problem(key, node, name + " must not be empty");
            return false;
        }
        into = node.as_string()->get();
        return true;
    }

    void unknown(const toml::key& key, const toml::node& node, const std::string& name) {
        problem(key, node,
                node.is_table() ? "unknown table [" + name + "]" : "unknown key " + name);
    }

    static uint32_t lineOf(const toml::key& key, const toml::node& node) {
        return key.source().begin.line != 0 ? key.source().begin.line : node.source().begin.line;
    }

    void problem(const toml::key& key, const toml::node& node, const std::string& what) {
        report(lineOf(key, node), what);
    }

    void report(uint32_t line, const std::string& what) {
        if (!first_ || line < first_->line) first_ = Problem{line, what};
    }

    Config& config_;
    std::optional<Problem> first_;
};

// toml++ quotes the text around a syntax error as it is, line break included; the message
// stays on one line.
std::string oneLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

// A TOML basic string ("..."), the form players know from other config files.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// toml++ 3.3 asks of almost every character it scans, in keys, values and the text of a bad
// token, whether it is Unicode whitespace, and for U+00A1..U+0499, U+2C5E..U+3057 (but U+3000)
// and U+FB26..U+FEFE that test reaches __builtin_unreachable(): undefined behaviour (found by
// fuzzing the reader). Such a character is refused wherever it stands, before toml++ sees the
// text; in a string it can be written as a \u escape.
bool misreadByToml(uint32_t cp) {
    return (cp >= 0xa1 && cp <= 0x499) || (cp >= 0x2c5e && cp <= 0x3057 && cp != 0x3000) ||
           (cp >= 0xfb26 && cp <= 0xfefe);
}

struct Misread {
    uint32_t line = 0; // 0: none
    uint32_t codePoint = 0;
};

// The first such character and its line. Only two- and three-byte UTF-8 sequences can hold one;
// anything else is left to toml++, which reports bad UTF-8 itself.
Misread firstMisreadCharacter(std::string_view text) {
    auto byte = [&](size_t k) {
        return k < text.size() ? static_cast<uint32_t>(static_cast<unsigned char>(text[k])) : 0u;
    };
    auto follows = [&](size_t k) { return (byte(k) & 0xc0) == 0x80; };
    uint32_t line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t b = byte(i);
        if (b == '\n') ++line;
        uint32_t cp = 0;
        if (b >= 0xc2 && b <= 0xdf && follows(i + 1))
            cp = ((b & 0x1f) << 6) | (byte(i + 1) & 0x3f);
        else if (b >= 0xe0 && b <= 0xef && follows(i + 1) && follows(i + 2))
            cp = ((b & 0x0f) << 12) | ((byte(i + 1) & 0x3f) << 6) | (byte(i + 2) & 0x3f);
        if (misreadByToml(cp)) return {line, cp};
    }
    return {};
}

} // namespace

ServiceIds defaultServiceIds() {
    ServiceIds ids;
    ids.leaderboardOrder = {"leaderboard_mervola_classic", "leaderboard_mervola_arcade",
                            "leaderboard_mervola_relax"};
    ids.leaderboards = {{"leaderboard_mervola_classic", "lb.classic"},
                        {"leaderboard_mervola_arcade", "lb.arcade"},
                        {"leaderboard_mervola_relax", "lb.relax"}};
    ids.achievementOrder = {"proficient", "expert", "skilled", "master", "advance", "excellent"};
    for (const std::string& name : ids.achievementOrder)
        ids.achievements[name] = "ach." + name;
    return ids;
}

Config loadConfig(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    if (!in || std::filesystem::is_directory(path, ec)) throw ConfigError(path + ": cannot open");
    std::ostringstream text;
    text << in.rdbuf();
    return parseConfig(text.str(), path);
}

Config parseConfig(const std::string& text, const std::string& name) {
    if (Misread m = firstMisreadCharacter(text); m.line > 0) {
        char what[96];
        std::snprintf(what, sizeof what,
                      "U+%04X cannot be read by this build; in a string write it as \\u%04X",
                      m.codePoint, m.codePoint);
        throw ConfigError(name + ":" + std::to_string(m.line) + ": " + what);
    }
    toml::table root;
    try {
        root = toml::parse(text, name);
    } catch (const toml::parse_error& e) {
        throw ConfigError(name + ":" + std::to_string(e.source().begin.line) + ": " +
                          oneLine(e.description()));
    }
    Config config;
    Reader reader(config);
    reader.read(root);
    if (const auto& p = reader.first())
        throw ConfigError(name + ":" + std::to_string(p->line) + ": " + p->what);
    return config;
}

std::string defaultConfigText() {
    const Config defaults;
    std::ostringstream out;
    out << "# Mervola's config file. Every key is optional: a key left out keeps the value\n"
           "# shown here. A wrong key or type stops the game with the line it is on.\n"
           "\n"
           "[ads]\n"
           "# false turns the house ads (the banner and the interstitial) off for good.\n"
        << "enabled = " << (defaults.adsEnabled ? "true" : "false") << "\n"
        << "# Ad unit ids of the 320 x 50 banner and of the full-screen interstitial.\n"
        << "banner_unit = " << quoted(defaults.bannerUnitId) << "\n"
        << "interstitial_unit = " << quoted(defaults.interstitialUnitId) << "\n"
        << "\n"
           "# Leaderboard ids, by the name the game reports each mode's scores under.\n"
           "[leaderboards]\n";
    for (const std::string& name : defaults.services.leaderboardOrder)
        out << name << " = " << quoted(defaults.services.leaderboards.at(name)) << "\n";
    out << "\n"
           "# Achievement ids, by the name the game unlocks each one under.\n"
           "[achievements]\n";
    for (const std::string& name : defaults.services.achievementOrder)
        out << name << " = " << quoted(defaults.services.achievements.at(name)) << "\n";
    out << "\n"
           "# The online boards. With no url (the default) the boards are this device's only.\n"
           "[services]\n"
           "# url = \"http://127.0.0.1:8740\"\n"
           "# The name shown on the online boards: 2 to 20 letters, digits, spaces, - _ .\n"
           "# name = \"Player\"\n";
    return out.str();
}

} // namespace mv
