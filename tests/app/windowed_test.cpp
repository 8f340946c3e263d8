// The real window under a virtual display (run by CTest through xvfb-run): a scripted drag over
// Classic mode, and the screenshot a player would see at frame 600.

#include "support/display.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace {

namespace fs = std::filesystem;

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    // (r, g, b) at pixel (x, y), origin bottom-left as the pointer reports it.
    std::array<int, 3> at(int x, int y) const {
        size_t i =
            (static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// A windowed run of the game: skipped without a display (a failure where one is required), with
// a directory of its own for the run's files, removed when the test ends.
class WindowedRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) {
            if (displayRequired()) FAIL() << "no display";
            GTEST_SKIP() << "no display";
        }
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = fs::temp_directory_path() / ("mervola-" + test + "-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    fs::path dir;
};
// Run by CTest under a virtual display only.
using DISABLED_Windowed = WindowedRun;

float saturation(const std::array<int, 3>& c) {
    int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
    return hi == 0 ? 0.0f : static_cast<float>(hi - lo) / static_cast<float>(hi);
}

TEST_F(DISABLED_Windowed, AScriptedDragShowsFruitTheTrailAndTheHud) {
    // Drag in long sweeps from 7 s on, still pressed at frame 600.
    std::ofstream script(dir / "drag.txt");
    script << "420 down 100 300\n";
    for (int f = 421; f <= 600; ++f) {
        float x = 640.0f + 520.0f * std::sin(static_cast<float>(f) * 0.09f);
        float y = 330.0f + 140.0f * std::sin(static_cast<float>(f) * 0.05f);
        script << f << " move " << static_cast<int>(x) << " " << static_cast<int>(y) << "\n";
    }
    script.close();
    fs::path shot = dir / "shot.png";
    std::string cmd = std::string(MERVOLA_BINARY) + " --scene 1 --seed 3 --data-dir " +
                      dir.string() + " --script " + (dir / "drag.txt").string() + " --screenshot " +
                      shot.string() + " --at-frame 600";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;

    Image img;
    int n = 0;
    unsigned char* data = stbi_load(shot.string().c_str(), &img.w, &img.h, &n, 3);
    ASSERT_NE(data, nullptr);
    img.rgb.assign(data, data + static_cast<size_t>(img.w) * static_cast<size_t>(img.h) * 3);
    stbi_image_free(data);
    ASSERT_EQ(img.w, 1280);
    ASSERT_EQ(img.h, 720);

    // Not blank: the picture varies.
    double sum = 0, sq = 0;
    for (size_t i = 0; i < img.rgb.size(); i += 3) {
        double l = 0.3 * img.rgb[i] + 0.59 * img.rgb[i + 1] + 0.11 * img.rgb[i + 2];
        sum += l;
        sq += l * l;
    }
    double count = static_cast<double>(img.rgb.size() / 3);
    EXPECT_GT(std::sqrt(sq / count - (sum / count) * (sum / count)), 15.0);

    // The trail: bright blade colours around the last pointer positions.
    int trail = 0;
    for (int f = 592; f <= 600; ++f) {
        int x = static_cast<int>(640.0f + 520.0f * std::sin(static_cast<float>(f) * 0.09f));
        int y = static_cast<int>(330.0f + 140.0f * std::sin(static_cast<float>(f) * 0.05f));
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx) {
                auto c = img.at(std::clamp(x + dx, 0, 1279), std::clamp(y + dy, 0, 719));
                if (std::max({c[0], c[1], c[2]}) > 200) ++trail;
            }
    }
    EXPECT_GT(trail, 40) << "no bright trail along the drag";

    // Fruit: vivid colours that the dark board does not have, outside the HUD rows.
    int vivid = 0;
    for (int y = 0; y < 600; y += 2)
        for (int x = 0; x < 1280; x += 2) {
            auto c = img.at(x, y);
            if (saturation(c) > 0.6f && std::max({c[0], c[1], c[2]}) > 170) ++vivid;
        }
    EXPECT_GT(vivid, 400) << "no fruit colours";

    // The HUD: light score digits at the top left, the pause button at the top right.
    auto lightIn = [&](int x0, int y0, int x1, int y1) {
        int light = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                auto c = img.at(x, y);
                if (c[0] > 200 && c[1] > 190 && c[2] > 150) ++light;
            }
        return light;
    };
    EXPECT_GT(lightIn(40, 620, 300, 710), 60) << "score";
    EXPECT_GT(lightIn(1170, 615, 1265, 705), 40) << "pause button";
}

} // namespace

// Start-up order, read from the system calls: SDL's first subsystem start connects to the
// session bus, and with none to be found libdbus forks to autolaunch one (the run below hides
// the bus, so that fork happens on any machine). A child forked while another thread holds a
// lock (the allocator's, the dynamic loader's) hangs, so every fork comes before the first
// thread.
TEST_F(DISABLED_Windowed, EveryForkOfStartUpComesBeforeItsFirstThread) {
    if (std::system("command -v strace >/dev/null") != 0) {
        if (displayRequired()) FAIL() << "strace is missing (scripts/install-deps installs it)";
        GTEST_SKIP() << "no strace";
    }
    const fs::path trace = dir / "trace.txt";
    std::string cmd = "env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR strace -f -e "
                      "trace=clone,clone3,connect -o " +
                      trace.string() + " " + MERVOLA_BINARY + " --scene 1 --frames 5 --data-dir " +
                      (dir / "data").string() + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;

    std::ifstream in(trace);
    std::string line;
    int lineNo = 0, firstThread = 0, display = 0, lastFork = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // "clone3({flags=...CLONE_THREAD..." starts a thread; a clone that signals SIGCHLD is a
        // fork ("--- SIGCHLD" lines are the signal itself, "<... resumed>" lines carry no flags).
        const bool clone =
            line.find("clone(") != std::string::npos || line.find("clone3(") != std::string::npos;
        if (clone && line.find("CLONE_THREAD") != std::string::npos) {
            if (firstThread == 0) firstThread = lineNo;
        } else if (clone && line.find("SIGCHLD") != std::string::npos) {
            lastFork = lineNo;
        }
        if (display == 0 && line.find("connect(") != std::string::npos &&
            line.find("X11-unix") != std::string::npos)
            display = lineNo;
    }
    ASSERT_GT(display, 0) << "the X display was not seen opening";
    ASSERT_GT(firstThread, 0) << "the game starts worker threads";
    ASSERT_GT(lastFork, 0) << "libdbus's autolaunch fork was not seen: nothing was checked";
    EXPECT_LT(lastFork, firstThread) << "a fork (line " << lastFork << ") while threads ran";
}

// --profile on a windowed run: the start-up steps beside the first frame's time, the main
// thread's steps adding up to it, the worker threads' steps beside them, and the rest of the
// summary line as a run without --profile prints it.
TEST_F(DISABLED_Windowed, TheProfileBreaksTheFirstFrameIntoStartUpSteps) {
    auto summary = [&](const std::string& name, const char* extra) {
        const fs::path out = dir / (name + ".json");
        std::string cmd = std::string(MERVOLA_BINARY) + " --frames 3 --summary " + extra +
                          " --data-dir " + (dir / name).string() + " >" + out.string() +
                          " 2>/dev/null";
        int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        return line;
    };
    const std::string plain = summary("plain", ""), profiled = summary("profiled", "--profile");
    using Json = nlohmann::ordered_json;
    const Json line = Json::parse(profiled, nullptr, false);
    ASSERT_FALSE(line.is_discarded()) << profiled;

    // Without the profile's members (they come last), the line is what a run without it prints.
    const std::vector<std::string> profileKeys = {
        "phase_us",  "frame_us",        "render_ms_median", "render_ms_p99",     "first_frame_ms",
        "sounds_ms", "sounds_ready_ms", "startup_ms",       "startup_threads_ms"};
    Json rest = line;
    std::vector<std::string> keys;
    for (const auto& [key, value] : line.items())
        keys.push_back(key);
    ASSERT_GE(keys.size(), profileKeys.size()) << profiled;
    EXPECT_EQ(
        std::vector<std::string>(keys.end() - static_cast<long>(profileKeys.size()), keys.end()),
        profileKeys)
        << profiled;
    for (const std::string& key : profileKeys)
        rest.erase(key);
    EXPECT_EQ(rest, Json::parse(plain, nullptr, false)) << plain;

    // "name": ms pairs of the object named `key`, in order.
    auto members = [&](const std::string& key) {
        std::vector<std::pair<std::string, double>> out;
        if (!line.contains(key)) return out;
        for (const auto& [name, ms] : line[key].items())
            out.emplace_back(name, ms.get<double>());
        return out;
    };
    const auto steps = members("startup_ms"), threads = members("startup_threads_ms");
    const std::vector<std::string> expected = {
        "cli",    "events", "video",   "window",     "context",    "fonts",  "shaders",
        "assets", "upload", "session", "first_step", "first_draw", "present"};
    std::vector<std::string> names;
    double sum = 0.0;
    for (const auto& [name, ms] : steps) {
        names.push_back(name);
        EXPECT_GE(ms, 0.0) << name;
        sum += ms;
    }
    EXPECT_EQ(names, expected) << profiled;
    ASSERT_TRUE(line["first_frame_ms"].is_number()) << profiled;
    const double firstFrame = line["first_frame_ms"].get<double>();
    EXPECT_GT(firstFrame, 0.0);
    // Each step is printed to a tenth of a millisecond.
    EXPECT_NEAR(sum, firstFrame, 0.05 * static_cast<double>(steps.size() + 1)) << profiled;

    names.clear();
    for (const auto& [name, ms] : threads) {
        names.push_back(name);
        EXPECT_GE(ms, 0.0) << name;
        EXPECT_LT(ms, firstFrame) << name << " ran beside the start-up, not after it";
    }
    // The sound device is opened after the first frame, which plays nothing: not beside it.
    EXPECT_EQ(names, (std::vector<std::string>{"gl_ahead", "session", "text"})) << profiled;
}

namespace {

// A replay says which screen its pointer positions were recorded on; the window is the
// player's all the same. One that claims the largest screen opens the window asked for, and
// its first frames come at once.
TEST_F(DISABLED_Windowed, AReplayDoesNotSetTheWindowSize) {
    std::ofstream replay(dir / "huge.replay");
    replay << "mervola-replay 1\nscene 1\nseed 7\nsize 16384 16384\nscore 0\nframes 120\n";
    for (int f = 0; f < 120; ++f)
        replay << 8192 + 40 * f << " 8192 " << (f == 0 ? 3 : 1) << "\n";
    replay.close();
    fs::path shot = dir / "shot.png";
    std::string cmd = "timeout 60 " + std::string(MERVOLA_BINARY) + " --replay " +
                      (dir / "huge.replay").string() + " --windowed 320x240 --screenshot " +
                      shot.string() + " --at-frame 30";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    int w = 0, h = 0, n = 0;
    ASSERT_EQ(stbi_info(shot.string().c_str(), &w, &h, &n), 1);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
}

} // namespace
