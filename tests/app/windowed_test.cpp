// The real window under a virtual display (run by CTest through xvfb-run): a scripted drag over
// Classic mode, and the screenshot a player would see at frame 600.

#include "support/display.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>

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

float saturation(const std::array<int, 3>& c) {
    int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
    return hi == 0 ? 0.0f : static_cast<float>(hi - lo) / static_cast<float>(hi);
}

TEST(DISABLED_Windowed, AScriptedDragShowsFruitTheTrailAndTheHud) {
    if (!std::getenv("DISPLAY")) {
        if (displayRequired()) FAIL() << "no display";
        GTEST_SKIP() << "no display";
    }
    fs::path dir = fs::temp_directory_path() / ("mervola-shot-" + std::to_string(getpid()));
    fs::create_directories(dir);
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
    fs::remove_all(dir);
}

} // namespace

// Start-up order, read from the system calls: SDL's video start-up can make libdbus fork when
// no session bus runs, and a child forked while another thread holds a lock (the allocator's)
// hangs. So every fork comes before the first thread, and no thread starts before the window's
// GL driver is loaded.
TEST(DISABLED_Windowed, NoThreadStartsBeforeTheWindowIsOpen) {
    if (!std::getenv("DISPLAY")) {
        if (displayRequired()) FAIL() << "no display";
        GTEST_SKIP() << "no display";
    }
    if (std::system("command -v strace >/dev/null") != 0) {
        if (displayRequired()) FAIL() << "strace is missing (scripts/install-deps installs it)";
        GTEST_SKIP() << "no strace";
    }
    fs::path dir = fs::temp_directory_path() / ("mervola-start-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path trace = dir / "trace.txt";
    std::string cmd = "env -u DBUS_SESSION_BUS_ADDRESS strace -f -e trace=clone,clone3,openat -o " +
                      trace.string() + " " + MERVOLA_BINARY + " --scene 1 --frames 5 --data-dir " +
                      (dir / "data").string() + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;

    std::ifstream in(trace);
    std::string line;
    int lineNo = 0, firstThread = 0, driverLoaded = 0, lastFork = 0;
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
        if (driverLoaded == 0 && line.find("_dri.so") != std::string::npos &&
            line.find("ENOENT") == std::string::npos)
            driverLoaded = lineNo;
    }
    fs::remove_all(dir);
    ASSERT_GT(driverLoaded, 0) << "the GL driver was not seen loading";
    ASSERT_GT(firstThread, 0) << "the game starts worker threads";
    EXPECT_GT(firstThread, driverLoaded) << "a thread started before the window was open";
    if (lastFork > 0) {
        EXPECT_LT(lastFork, firstThread) << "a fork (line " << lastFork << ") while threads ran";
    }
}
