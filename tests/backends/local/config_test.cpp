/*
 * Checks how configuration text becomes a Config by writing it to a scratch file, loading that
 * file and comparing the outcome. Successful loads are mostly compared as whole values with a
 * default-constructed Config, changed only where the text says so, so a key that moves by accident
 * fails as well. Rejected texts form a table whose rows each run as a separate test on the same
 * fixture and must produce an error naming the file, the line and the problem. Each test has its
 * own scratch directory, so no text carries over to the next.
 */
#include "backends/local/config.h"
#include "support/scratch_files.h"

#include <gtest/gtest.h>

namespace {

using mv::test::writeBytes;

class ConfigFile : public ::testing::Test {
  protected:
    // Replaces the one scratch file on each call, so a test can load several texts in turn. A
    // ConfigError is not caught here; BadConfigFile relies on it reaching the caller.
    mv::Config load(const std::string& text) {
        writeBytes(path_, text);
        return mv::loadConfig(path_);
    }

    mv::test::ScratchDir dir_;
    // Must stay below dir_: members are initialised in declaration order, and this initialiser
    // already uses the directory.
    std::string path_ = dir_.file("config.toml");
};

TEST_F(ConfigFile, DefaultsAreTheGamesNamesAndIds) {
    mv::Config c = load("");
    EXPECT_TRUE(c.adsEnabled);
    EXPECT_EQ(c.bannerUnitId, "mervola-house-banner-1");
    EXPECT_EQ(c.interstitialUnitId, "mervola-house-interstitial-1");
    EXPECT_EQ(c.services.leaderboards,
              (mv::ServiceIdMap{{"leaderboard_mervola_classic", "lb.classic"},
                                {"leaderboard_mervola_arcade", "lb.arcade"},
                                {"leaderboard_mervola_relax", "lb.relax"}}));
    EXPECT_EQ(c.services.leaderboardOrder,
              (std::vector<std::string>{"leaderboard_mervola_classic", "leaderboard_mervola_arcade",
                                        "leaderboard_mervola_relax"}));
    EXPECT_EQ(c.services.achievementOrder,
              (std::vector<std::string>{"proficient", "expert", "skilled", "master", "advance",
                                        "excellent"}));
    for (const auto& name : c.services.achievementOrder)
        EXPECT_EQ(c.services.achievements.at(name), "ach." + name);
    // The loop only proves that the six ordered names have ids, such as "expert" with
    // "ach.expert". The size rules out an extra achievement missing from the order list.
    EXPECT_EQ(c.services.achievements.size(), 6u);
    // Ties the values spelt out above to a default-constructed Config, which the other tests take
    // as their baseline.
    EXPECT_EQ(c, mv::Config{});
}

TEST_F(ConfigFile, KeysGivenReplaceTheirDefaultsOnly) {
    mv::Config c = load("# the player's file\n"
                        "[ads]\n"
                        "enabled = false\n"
                        "[achievements]\n"
                        "master = \"gp.master\"\n"
                        "[leaderboards]\n"
                        "leaderboard_mervola_relax = 'gp.relax'\n");
    mv::Config expected;
    expected.adsEnabled = false;
    expected.services.achievements["master"] = "gp.master";
    expected.services.leaderboards["leaderboard_mervola_relax"] = "gp.relax";
    EXPECT_EQ(c, expected);
    // An inline table has to work like an [ads] header.
    EXPECT_EQ(load("ads = { banner_unit = \"b-2\" }\n").bannerUnitId, "b-2");
    // Text that is not ASCII in strings and comments, escaped where it has to be.
    EXPECT_EQ(load("# 日本 €\n[ads]\nbanner_unit = \"€ \\u00E9 日本\" # ✓\n").bannerUnitId,
              "€ é 日本");
}

TEST_F(ConfigFile, DefaultTextIsCommentedAndLoadsBackToTheDefaults) {
    const std::string text = mv::defaultConfigText();
    EXPECT_NE(text.find("# "), std::string::npos);
    for (const char* key :
         {"[ads]", "enabled = true", "banner_unit", "interstitial_unit", "[leaderboards]",
          "leaderboard_mervola_arcade", "[achievements]", "excellent"})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    // This alone would pass for an empty text too, since missing keys take their defaults. The
    // searches for keys above are what show that the text spells the settings out.
    EXPECT_EQ(load(text), mv::Config{});
    EXPECT_NE(text.find("banner_unit = \"mervola-house-banner-1\""), std::string::npos) << text;
}

TEST_F(ConfigFile, MissingFileCannotBeOpened) {
    std::string path = dir_.file("nowhere.toml");
    try {
        mv::loadConfig(path);
        // Without this, a load that returned normally would let the test pass with nothing
        // checked.
        ADD_FAILURE() << "loaded";
    } catch (const mv::ConfigError& e) {
        EXPECT_EQ(std::string(e.what()), path + ": cannot open");
    }
}

struct BadFile {
    const char* text;
    int line;
    const char* what; // the whole message after "<file>:<line>: ", or its start for syntax
    // When false, `what` is not compared at all; the message only needs some text after the
    // prefix.
    bool exact = true;
};

class BadConfigFile : public ConfigFile, public testing::WithParamInterface<BadFile> {};

TEST_P(BadConfigFile, NamesTheLineAndTheProblem) {
    const BadFile& bad = GetParam();
    try {
        load(bad.text);
        ADD_FAILURE() << "loaded:\n" << bad.text;
    } catch (const mv::ConfigError& e) {
        const std::string prefix = path_ + ":" + std::to_string(bad.line) + ": ";
        std::string message = e.what();
        // Stops the test on a mismatch. With a message shorter than the prefix, the
        // substr(prefix.size()) calls below would throw std::out_of_range and hide the real
        // message.
        ASSERT_EQ(message.substr(0, prefix.size()), prefix) << message;
        if (bad.exact)
            EXPECT_EQ(message.substr(prefix.size()), bad.what);
        else
            EXPECT_FALSE(message.substr(prefix.size()).empty());
        EXPECT_EQ(message.find('\n'), std::string::npos) << "one line: " << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadConfigFile,
    testing::Values(
        BadFile{"[ads]\nenabled = \"yes\"\n", 2, "ads.enabled must be a boolean"},
        BadFile{"\n\n[ads]\nenabled = 1\n", 4, "ads.enabled must be a boolean"},
        BadFile{"[ads]\nbanner_unit = 5\n", 2, "ads.banner_unit must be a string"},
        BadFile{"[ads]\ninterstitial_unit = \"\"\n", 2, "ads.interstitial_unit must not be empty"},
        BadFile{"[ads]\nenabled = true\n\ncolour = \"red\"\n", 4, "unknown key ads.colour"},
        BadFile{"[ads]\n[ads.extra]\nx = 1\n", 2, "unknown table [ads.extra]"},
        BadFile{"[sound]\nvolume = 3\n", 1, "unknown table [sound]"},
        BadFile{"volume = 3\n", 1, "unknown key volume"},
        BadFile{"ads = true\n", 1, "ads must be a table"},
        BadFile{"[leaderboards]\nleaderboard_mervola_zen = \"lb.zen\"\n", 2,
                "unknown leaderboard leaderboard_mervola_zen"},
        BadFile{"[leaderboards]\nleaderboard_mervola_classic = 7\n", 2,
                "leaderboards.leaderboard_mervola_classic must be a string"},
        BadFile{"[achievements]\nproficient = \"a\"\ngrandmaster = \"b\"\n", 3,
                "unknown achievement grandmaster"},
        BadFile{"[achievements]\nexpert = [\"x\"]\n", 2, "achievements.expert must be a string"},
        // Keys are visited in name order; the first problem in the file is the one named.
        BadFile{"[ads]\nzoom = 1\nenabled = 2\n", 2, "unknown key ads.zoom"},
        BadFile{"[leaderboards]\nleaderboard_mervola_relax = \"lb.x\"\n"
                "leaderboard_mervola_arcade = \"lb.x\"\n",
                3,
                "leaderboards.leaderboard_mervola_arcade repeats the id \"lb.x\" of "
                "leaderboards.leaderboard_mervola_relax"},
        BadFile{"[achievements]\nmaster = \"ach.expert\"\n", 2,
                "achievements.master repeats the id \"ach.expert\" of achievements.expert"},
        BadFile{"[ads]\nenabled = tru\n", 2, "", false},
        BadFile{"[ads\nenabled = true\n", 1, "", false},
        BadFile{"[ads]\nenabled = true\nenabled = false\n", 3, "", false},
        // Characters the TOML library of this build cannot scan without undefined behaviour,
        // wherever they stand (found by fuzzing the reader).
        BadFile{"[ads]\nbanner_unit = \"x\"\ncafé = 1\n", 3,
                "U+00E9 cannot be read by this build; in a string write it as \\u00E9"},
        BadFile{"# ok: ñ is \xc3\xb1\n\n[achievements]\nmaster = 2\"\"a.m\"\xef\xbb\x9f\n", 1,
                "U+00F1 cannot be read by this build; in a string write it as \\u00F1"},
        BadFile{"c=3 \"3\xcd\xbc)r*_e,3", 1,
                "U+037C cannot be read by this build; in a string write it as \\u037C"},
        BadFile{"[ads]\n\n\nbanner_unit = '\xef\xbb\xb5'\n", 4,
                "U+FEF5 cannot be read by this build; in a string write it as \\uFEF5"},
        BadFile{"\xe2\xbb\x9f\n", 1,
                "U+2EDF cannot be read by this build; in a string write it as \\u2EDF"}));

} // namespace
