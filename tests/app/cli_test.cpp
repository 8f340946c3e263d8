// The mervola binary as a player or a script runs it: bad input, determinism, the blade over a
// scripted drag, and a best score that survives a killed process.

#include "backends/sqlite/sqlite_db.h"
#include "backends/sqlite/sqlite_settings.h"
#include "engine/settings_store.h"

#include <algorithm>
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
#include <sys/stat.h>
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

// Runs a shell command line, its stderr with its stdout.
Result capture(const std::string& cmd) {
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

Result run(const std::string& args, const std::string& env = "") {
    return capture(env + " " + std::string(MERVOLA_BINARY) + " " + args + " 2>&1");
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
    // A FIFO nobody writes to, and files of N MiB that take no room.
    const std::string fifo = (s.dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto sparse = [&](int mib) {
        fs::path p = s.dir / ("big-" + std::to_string(mib));
        std::ofstream(p) << "";
        fs::resize_file(p, static_cast<std::uintmax_t>(mib) << 20);
        return p.string();
    };
    const fs::path planted = s.dir / "planted";
    fs::create_directories(planted);
    fs::create_symlink(s.dir / "elsewhere" / "made.db", planted / "settings.db");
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
        // Numbers out of range, and empty values, are refused rather than taken as a default.
        {"--headless --frames 1 --scene -1", "--scene must be 0 to 3"},
        {"--headless --frames 1 --scene ''", "--scene must be 0 to 3"},
        {"--headless --frames 1 --seed -1", "--seed must be a whole number from 0 to"},
        {"--headless --frames 1 --seed 18446744073709551616", "not '18446744073709551616'"},
        {"--headless --frames 1 --seed 123456789012345678901234567890", "--seed must be"},
        {"--headless --frames 1 --seed ''", "--seed must be a whole number"},
        {"--headless --frames ''", "--frames expects a whole number of frames, not ''"},
        {"--headless --frames 1 --windowed ''", "--windowed expects WxH"},
        {"--headless --frames 1 --replay ''", "--replay must not be empty"},
        {"--headless --frames 1 --script ''", "--script must not be empty"},
        {"--headless --frames 1 --config ''", "--config must not be empty"},
        {"--export-replay classic '' --data-dir " + s.dir.string(), "--export-replay expects"},
        {"--print-board arcade --period month --data-dir " + s.dir.string(),
         "--period must be all, week or day, not 'month'"},
        {"--headless --frames 1 --period week", "--period requires --print-board"},
        // Files that are not files: each refused at once, the limit named for one too large.
        {"--headless --frames 1 --script /dev/zero", "/dev/zero: is not a regular file"},
        {"--headless --frames 1 --config /dev/zero", "/dev/zero: is not a regular file"},
        {"--headless --replay /dev/zero", "/dev/zero: is not a regular file"},
        {"--headless --replay " + s.dir.string(), "is a directory, not a replay"},
        {"--headless --frames 1 --script " + fifo, "nothing came through the pipe"},
        {"--headless --frames 1 --config " + fifo, "nothing came through the pipe"},
        {"--headless --replay " + fifo, "nothing came through the pipe"},
        {"--headless --frames 1 --script " + sparse(17), "larger than 16 MiB, the most a script"},
        {"--headless --frames 1 --config " + sparse(2), "larger than 1 MiB, the most a config"},
        {"--headless --replay " + sparse(65), "larger than 64 MiB, the most a replay may be"},
        // A link planted as a data file makes nothing where it points.
        {"--headless --frames 1 --data-dir " + planted.string(), "symbolic link to"},
    };
    for (const Case& c : cases) {
        // A count taken as "run forever" fails here instead of hanging the suite.
        Result r = run(c.args, "timeout 20 " + c.env);
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
        for (char ch : r.out)
            EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << c.args << "\n"
                                                                              << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.args << "\n" << r.out;
    }
    EXPECT_FALSE(fs::exists(s.dir / "elsewhere")) << "a link's target was made";
}

// A pipe that brings data is read as a file is: `--script <(...)` plays the same game.
TEST(CommandLine, AScriptFromAPipeIsReadAsFromAFile) {
    Scratch s;
    std::string drag = s.file(
        "drag.txt", "400 down 100 360\n410 move 600 400\n420 move 1100 300\n430 up 1100 300\n");
    const std::string args = " --headless --scene 1 --frames 900 --seed 9 --summary --data-dir ";
    Result fromFile = run(args + (s.dir / "a").string() + " --script " + drag);
    Result fromPipe = capture("bash -c '" + std::string(MERVOLA_BINARY) + args +
                              (s.dir / "b").string() + " --script <(cat " + drag + ")' 2>&1");
    ASSERT_EQ(fromFile.code, 0) << fromFile.out;
    EXPECT_EQ(fromPipe.code, 0) << fromPipe.out;
    EXPECT_EQ(fromPipe.out, fromFile.out);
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
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        // Checked without a temporary directory to be had, and with CRLF line ends.
        std::string crlf;
        for (char c : text.str())
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        const std::string crlfFile = s.file("crlf.replay", crlf);
        for (const auto& [replay, env] : {std::pair{file, std::string("TMPDIR=/nonexistent")},
                                          std::pair{crlfFile, "TMPDIR=" + file}}) {
            Result re = run("--headless --replay " + replay, env);
            EXPECT_EQ(re.code, 0) << env << "\n" << re.out;
            EXPECT_NE(re.out.find(std::string(m.title) + " replay: " + std::to_string(best) +
                                  " points, as recorded"),
                      std::string::npos)
                << re.out;
        }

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

    // A stored game that is damaged is said to be, and nothing is written.
    {
        mv::sqlite::Connection db = mv::sqlite::openChecked(data + "/replays.db", "test", 2000);
        db.exec("UPDATE replays SET replay = 'mervola-replay 1\nscene 1\nfrag' WHERE scene = 1");
    }
    const fs::path damagedOut = s.dir / "damaged.replay";
    Result damaged = run("--export-replay classic " + damagedOut.string() + " --data-dir " + data);
    EXPECT_EQ(damaged.code, 2) << damaged.out;
    EXPECT_NE(damaged.out.find("the stored best game of Classic mode in " + data +
                               " is damaged (the replay's header is damaged)"),
              std::string::npos)
        << damaged.out;
    EXPECT_FALSE(fs::exists(damagedOut));
}
