#include "app/float_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

std::string text(float v) {
    char buf[app::kFloatTextMax];
    return {buf, app::writeFloat(buf, v)};
}

// The text is fixed here, so that the desktop and the browser build, whose C++ libraries
// differ, can be held to the same: these are what both must write.
TEST(FloatText, WritesTheFewestDigitsThatReadBack) {
    const struct {
        float v;
        const char* text;
    } cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {0.1f, "0.1"},
        {719.99f, "719.99"},
        {1.0f / 3.0f, "0.33333334"},
        {2.5e-7f, "2.5e-07"},
        {1280.0f, "1280"},
        {-12.5f, "-12.5"},
        {123456.7f, "123456.7"},
        {1e6f, "1e+06"},
        {16384.0f, "16384"},
        {3.4028235e38f, "3.4028235e+38"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(c.v), c.text);
        float back = 1.0f;
        ASSERT_TRUE(app::readFloat(c.text, back)) << c.text;
        EXPECT_EQ(std::memcmp(&back, &c.v, sizeof back), 0) << c.text;
    }
}

TEST(FloatText, EveryFloatReadsBackExactly) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<uint32_t> bits;
    for (int i = 0; i < 200000; ++i) {
        uint32_t b = bits(rng);
        float v;
        std::memcpy(&v, &b, sizeof v);
        if (!std::isfinite(v)) continue;
        const std::string t = text(v);
        float back = 0.0f;
        ASSERT_TRUE(app::readFloat(t, back)) << t;
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << t;
    }
}

// What the text is defined as: %g at 6, 7, 8 significant digits, the first that reads back,
// else 9. writeFloat makes it without printf; both must agree on every float.
std::string byPrintf(float v) {
    char buf[64];
    for (int digits = 6;; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        if (digits == 9 || std::strtof(buf, nullptr) == v) return buf;
    }
}

TEST(FloatText, IsPrintfsFewestDigits) {
    std::vector<float> floats;
    // Random bit patterns over every exponent, and uniform ones over the screen's coordinates.
    std::mt19937 rng(11);
    std::uniform_int_distribution<uint32_t> bits;
    std::uniform_real_distribution<float> screen(-100.0f, 2000.0f);
    for (int i = 0; i < 100000; ++i) {
        const uint32_t b = bits(rng);
        float v;
        std::memcpy(&v, &b, sizeof v);
        if (std::isfinite(v)) floats.push_back(v);
        floats.push_back(screen(rng));
    }
    // The runs of floats beside each power of two and of ten, where the digits carry into a
    // new decade, a binade's first float has its nearer neighbour below, and ties are close.
    auto around = [&](float centre) {
        float v = centre;
        for (int i = 0; i < 64; ++i)
            v = std::nextafter(v, 0.0f);
        for (int i = 0; i < 128; ++i, v = std::nextafter(v, INFINITY)) {
            floats.push_back(v);
            floats.push_back(-v);
        }
    };
    for (int e = -140; e <= 127; ++e)
        around(std::ldexp(1.0f, e));
    for (int e = -37; e <= 38; ++e)
        around(std::stof("1e" + std::to_string(e)));
    // Whole numbers and short decimals, as a pointer's coordinates often are, and ties of the
    // sixth and seventh digit (1000005, 100000.5, 10000005), which go to the even digit.
    for (int i = 0; i <= 20000; ++i) {
        floats.push_back(static_cast<float>(1000000 + i * 5));
        floats.push_back(static_cast<float>(100000 + i) + 0.5f);
        floats.push_back(static_cast<float>(10000000 + i * 5));
        floats.push_back(static_cast<float>(i));
        floats.push_back(static_cast<float>(i) / 100.0f);
        floats.push_back(static_cast<float>(i) + 0.5f);
    }
    for (const float v : floats)
        ASSERT_EQ(text(v), byPrintf(v)) << std::hexfloat << v;
}

TEST(FloatText, RefusesWhatIsNotAPlainDecimal) {
    for (const char* bad : {"", "-", ".", "1..2", " 1", "1 ", "+1", "inf", "nan", "0x1p3", "1e",
                            "1e+", "1e5x", "1,5", "1e39", "--1", "12345678901234567890"}) {
        float v = 0.0f;
        EXPECT_FALSE(app::readFloat(bad, v)) << bad;
    }
    float v = 0.0f;
    EXPECT_TRUE(app::readFloat("5.", v));
    EXPECT_EQ(v, 5.0f);
    EXPECT_TRUE(app::readFloat(".25E1", v));
    EXPECT_EQ(v, 2.5f);
}

} // namespace
