// The mervola binary as a player or a script runs it: bad input, determinism, the blade over a
// scripted drag, and a best score that survives a killed process.

#include "backends/sqlite/sqlite_settings.h"
#include "engine/settings_store.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The summary line of a run's output (its last line), parsed; a line that is not JSON fails
// the test that reads it.
Json summaryOf(const std::string& out) {
    std::string text = out;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const size_t line = text.rfind('\n');
    Json j = Json::parse(line == std::string::npos ? text : text.substr(line + 1), nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << out;
    return j;
}

struct Result {
    int code;
    std::string out;
};

Result run(const std::string& args, const std::string& env = "") {
    std::string cmd = env + " " + std::string(MERVOLA_BINARY) + " " + args + " 2>&1";
    Result r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

struct Scratch {
    fs::path dir;
    Scratch() {
        std::string t = (fs::temp_directory_path() / "mervola-cli-XXXXXX").string();
        dir = mkdtemp(t.data());
    }
    ~Scratch() { fs::remove_all(dir); }
    std::string file(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        std::ofstream(p) << text;
        return p.string();
    }
};

TEST(CommandLine, BadInputGetsAClearMessageAndExitCodeTwo) {
    Scratch s;
    std::string badScript = s.file("bad.txt", "# a drag\n10 down 100 100\n12 wiggle 3 4\n");
    std::string blocker = s.file("not-a-dir", "x");
    std::string badConfig = s.file("bad.toml", "[ads]\nenabled = \"yes\"\n");
    std::string unknownKey = s.file("odd.toml", "# ads\n[ads]\nbanner_unit = \"b\"\nwobble = 3\n");
    // A binary line: terminal control codes (colour, bell) must reach stderr escaped.
    std::string binary = s.file("binary.txt", "1 \x1b[31mred\x07 2 3\n");
    struct Case {
        std::string args;
        std::string says;
        std::string env = "";
    };
    const Case cases[] = {
        {"--headless --frames 1 --bogus", "bogus"},
        {"--headless --frames 1 --script " + badScript + " --data-dir " + s.dir.string(),
         "bad.txt:3"},
        {"--headless --frames 1 --scene 4", "--scene must be 0 to 3"},
        {"--headless --frames 1 --scene -2", "--scene must be 0 to 3"},
        {"--headless --frames 1 --data-dir " + blocker + "/sub", "not-a-dir"},
        {"--headless --frames 1 --config " + badConfig, "bad.toml:2"},
        {"--headless --frames 1 --config " + unknownKey, "odd.toml:4"},
        // Frame counts: none runs forever or prints a huge number.
        {"--headless --frames 99999999999999999999", "--frames must be at most 1000000000"},
        {"--headless --frames 9223372036854775808", "--frames must be at most 1000000000"},
        {"--headless --frames 18446744073709551616", "--frames must be at most 1000000000"},
        {"--headless --frames 1000000001", "--frames must be at most 1000000000"},
        {"--headless --frames -1", "--frames must be 1 or more"},
        {"--headless --frames 0", "--frames must be 1 or more"},
        {"--headless --frames 12x", "--frames expects a whole number of frames, not '12x'"},
        {"--frames 3 --screenshot x.png --at-frame -1", "--at-frame must be 1 or more"},
        {"--headless --frames 1 --script " + s.dir.string(), "is a directory"},
        {"--headless --frames 1 --script " + binary + " --data-dir " + s.dir.string(),
         "unknown event '\\x1b[31mred\\x07'"},
        {"--headless --frames 1 --data-dir ''", "--data-dir must not be empty"},
        // A window size out of range names the range.
        {"--headless --frames 1 --windowed 10x10", "must each be 64 to 16384, not '10x10'"},
        {"--headless --frames 1 --windowed 1280x16385", "must each be 64 to 16384"},
        {"--headless --frames 1 --windowed 63x720", "must each be 64 to 16384"},
        {"--headless --frames 1 --windowed 1280by720", "expects WxH, e.g. 1280x720"},
        {"--frames 1 --data-dir " + s.dir.string(), "no display",
         "env -u DISPLAY -u WAYLAND_DISPLAY"},
    };
    for (const Case& c : cases) {
        // A count taken as "run forever" fails here instead of hanging the suite.
        Result r = run(c.args, "timeout 20 " + c.env);
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
        for (char ch : r.out)
            EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << c.args << "\n"
                                                                              << r.out;
    }
}

TEST(CommandLine, TheSameSeedScriptAndFramesGiveTheSameSummary) {
    Scratch s;
    std::string drag = s.file(
        "drag.txt", "400 down 100 360\n410 move 600 400\n420 move 1100 300\n430 up 1100 300\n");
    auto once = [&](const char* dir) {
        return run("--headless --scene 1 --frames 900 --seed 9 --summary --script " + drag +
                   " --data-dir " + (s.dir / dir).string());
    };
    Result a = once("a"), b = once("b");
    ASSERT_EQ(a.code, 0) << a.out;
    EXPECT_EQ(a.out, b.out);
}

// --profile adds each frame phase's median and 99th percentile, and the whole frame's, and
// leaves the deterministic part of the line as it was.
TEST(CommandLine, ProfileAddsPhaseMediansAndTailsToTheSummary) {
    Scratch s;
    auto once = [&](const char* dir, const char* extra) {
        return run(std::string("--headless --autoplay --scene 1 --frames 600 --seed 4 --summary ") +
                   extra + " --data-dir " + (s.dir / dir).string());
    };
    Result plain = once("a", ""), profiled = once("b", "--profile");
    ASSERT_EQ(profiled.code, 0) << profiled.out;
    Json line = summaryOf(profiled.out);
    const std::vector<std::string> phases = {"clock",  "input",  "physics",     "start",
                                             "update", "timers", "end_of_frame"};
    std::vector<std::string> shown;
    for (const auto& [phase, times] : line["phase_us"].items()) {
        shown.push_back(phase);
        EXPECT_TRUE(times["median"].is_number()) << phase << " in " << profiled.out;
        EXPECT_GE(times["p99"], times["median"]) << phase;
    }
    EXPECT_EQ(shown, phases) << profiled.out;
    EXPECT_GE(line["frame_us"]["p99"], line["frame_us"]["median"]) << profiled.out;
    // The profile comes last, and the rest is what a run without it prints. Start-up steps
    // belong to a window's run (tests/app/windowed_test.cpp): none here.
    std::vector<std::string> keys;
    for (const auto& [key, value] : line.items())
        keys.push_back(key);
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(keys.end() - 2, keys.end()),
              (std::vector<std::string>{"phase_us", "frame_us"}));
    line.erase("phase_us");
    line.erase("frame_us");
    EXPECT_EQ(line, summaryOf(plain.out));
    EXPECT_EQ(line.dump() + "\n", plain.out);
}

// The summary stays JSON whatever the settings file holds: a stored key with quotes, control
// characters or bytes that are not UTF-8 comes back from a JSON parser (the last as U+FFFD).
TEST(CommandLine, TheSummaryIsJsonWhateverTheStoredKeys) {
    Scratch s;
    const struct {
        std::string stored, shown;
    } keys[] = {{"quote\"d", "quote\"d"},       {"back\\slash", "back\\slash"},
                {"line\nbreak", "line\nbreak"}, {"tab\tand\x01", "tab\tand\x01"},
                {"caf\xc3\xa9", "caf\xc3\xa9"}, {"bad\xff", "bad\xef\xbf\xbd"}};
    {
        auto settings = mv::openSqliteSettings((s.dir / "settings.db").string());
        for (const auto& k : keys)
            settings->setInt(k.stored, 7);
    }
    Result r = run("--headless --scene 1 --frames 2 --summary --data-dir " + s.dir.string());
    ASSERT_EQ(r.code, 0) << r.out;
    const Json line = summaryOf(r.out);
    for (const auto& k : keys)
        EXPECT_EQ(line["stored"].value(k.shown, 0), 7) << k.shown << " in " << r.out;
}

TEST(CommandLine, ADragAcrossTheScreenWhileFruitFliesReportsRayHits) {
    Scratch s;
    std::string script = "# sweep back and forth across the middle of the screen\n";
    for (int f = 400; f < 1400; f += 20) {
        script += std::to_string(f) + " down 40 " + std::to_string(200 + (f % 300)) + "\n";
        for (int k = 1; k < 10; ++k)
            script += std::to_string(f + k) + " move " + std::to_string(40 + 130 * k) + " " +
                      std::to_string(200 + (f % 300)) + "\n";
        script += std::to_string(f + 10) + " up 1240 300\n";
    }
    std::string drag = s.file("sweep.txt", script);
    Result r = run("--headless --scene 1 --frames 1500 --seed 3 --summary --script " + drag +
                   " --data-dir " + s.dir.string());
    ASSERT_EQ(r.code, 0) << r.out;
    const Json line = summaryOf(r.out);
    EXPECT_GT(line["ray_hits"], 0) << r.out;
    EXPECT_GT(line["rays_cast"], 0) << r.out;
}

TEST(CommandLine, ABestScoreSurvivesAKilledProcess) {
    Scratch s;
    std::string db = (s.dir / "settings.db").string();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::string dir = s.dir.string();
        execl(MERVOLA_BINARY, MERVOLA_BINARY, "--headless", "--autoplay", "--frames", "100000000",
              "--seed", "4", "--data-dir", dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Watch the store from outside until a best has been written, then kill mid-game.
    int seen = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (seen < 30 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!fs::exists(db)) continue;
        try {
            seen = mv::openSqliteSettings(db)->getInt("classicScore");
        } catch (const mv::StoreError&) {
        }
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_GE(seen, 30) << "no best was stored in time";
    EXPECT_GE(mv::openSqliteSettings(db)->getInt("classicScore"), seen);
}

} // namespace

// The bot plays every mode through the menu; each mode's exported best game plays back to its
// stored score, and one whose score was altered is reported as not playing back, with exit 1.
TEST(CommandLine, ExportedBestGamesReplayToTheirScore) {
    Scratch s;
    const std::string data = (s.dir / "data").string();
    Result play = run("--headless --autoplay --frames 54000 --seed 5 --summary --data-dir " + data);
    ASSERT_EQ(play.code, 0) << play.out;
    const Json stored = summaryOf(play.out)["stored"];
    const struct {
        const char* mode;
        const char* key;
        const char* title;
    } modes[] = {{"classic", "classicScore", "Classic"},
                 {"arcade", "timerScore", "Arcade"},
                 {"relax", "relaxScore", "Relax"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        ASSERT_TRUE(stored.contains(m.key)) << play.out;
        const int best = stored[m.key].get<int>();
        const std::string file = (s.dir / (std::string(m.mode) + ".replay")).string();
        Result ex =
            run(std::string("--export-replay ") + m.mode + " " + file + " --data-dir " + data);
        ASSERT_EQ(ex.code, 0) << ex.out;
        Result re = run("--headless --replay " + file);
        EXPECT_EQ(re.code, 0) << re.out;
        EXPECT_NE(re.out.find(std::string(m.title) + " replay: " + std::to_string(best) +
                              " points, as recorded"),
                  std::string::npos)
            << re.out;

        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        std::string altered = text.str();
        const std::string score = "\nscore " + std::to_string(best) + "\n";
        ASSERT_NE(altered.find(score), std::string::npos);
        altered.replace(altered.find(score), score.size(),
                        "\nscore " + std::to_string(best + 1) + "\n");
        Result bad = run("--headless --replay " + s.file("altered.replay", altered));
        EXPECT_EQ(bad.code, 1) << bad.out;
        EXPECT_NE(bad.out.find("does not play back the same"), std::string::npos) << bad.out;
    }
    Result none = run("--export-replay arcade " + (s.dir / "x").string() + " --data-dir " +
                      (s.dir / "empty").string());
    EXPECT_EQ(none.code, 2);
    EXPECT_NE(none.out.find("no best game of Arcade mode is stored"), std::string::npos);
    Result odd = run("--export-replay zen " + (s.dir / "x").string() + " --data-dir " + data);
    EXPECT_EQ(odd.code, 2);
    EXPECT_NE(odd.out.find("classic, arcade or relax, not 'zen'"), std::string::npos) << odd.out;
}
