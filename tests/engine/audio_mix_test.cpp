// The master bus: the pan law and the limiter that keeps any pile of sounds below full scale
// without touching a mix that is already quiet enough.

#include "engine/audio_backend.h"
#include "engine/audio_mix.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr float kFullScale = 32767.0f / 32768.0f; // the largest 16-bit sample

// `seconds` of interleaved stereo from a function of time, the same in both channels.
template <class F> std::vector<float> stereo(float seconds, F f) {
    // Counts frames, not floats: each frame takes two neighbouring slots in the buffer, left then
    // right.
    auto n = static_cast<std::size_t>(seconds * mv::kSampleRate);
    std::vector<float> out(2 * n);
    for (std::size_t i = 0; i < n; ++i)
        out[2 * i] = out[2 * i + 1] = f(static_cast<float>(i) / mv::kSampleRate);
    return out;
}

// Looks at both channels at once, since they are interleaved; an empty buffer gives 0.
float peakOf(const std::vector<float>& s, std::size_t from = 0) {
    float m = 0.0f;
    for (std::size_t i = from; i < s.size(); ++i)
        m = std::max(m, std::abs(s[i]));
    return m;
}

TEST(MasterLimiter, NothingItLetsOutReachesTheCeilingHoweverLoudTheSum) {
    struct Case {
        std::string name;
        std::vector<float> in;
    };
    // Each input stresses the limiter differently: a constant overload, a jump with no warning, a
    // sum of 12 x 0.8 = 9.6, and a level that creeps up through the ceiling.
    const Case cases[] = {
        {"a steady sine at 2.5",
         stereo(1.0f, [](float t) { return 2.5f * std::sin(2000.0f * t); })},
        {"a click of 10 after silence",
         stereo(0.5f, [](float t) { return t > 0.25f && t < 0.2502f ? 10.0f : 0.0f; })},
        {"twelve square waves in phase",
         stereo(0.5f, [](float t) { return 12.0f * (std::sin(900.0f * t) > 0 ? 0.8f : -0.8f); })},
        {"a swell from silence to 4",
         stereo(1.0f, [](float t) { return 4.0f * t * std::sin(5000.0f * t); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // process() overwrites its buffer, so the input is kept apart for the comparison below.
        std::vector<float> out = c.in;
        // One limiter serves all the blocks of a case, because its delay and gain must carry over
        // from one block to the next.
        mv::MasterLimiter limiter;
        // In blocks of a device buffer, as the mixer calls it.
        for (std::size_t at = 0; at < out.size() / 2; at += 512)
            limiter.process(out.data() + 2 * at, std::min<std::size_t>(512, out.size() / 2 - at));
        EXPECT_GT(peakOf(c.in), 1.0f) << "the case would clip without the limiter";
        EXPECT_LE(peakOf(out), mv::kLimiterCeiling);
        EXPECT_LT(peakOf(out), kFullScale);
        EXPECT_GT(peakOf(out), 0.8f * mv::kLimiterCeiling) << "limited, not silenced";
    }
}

// A peak of 0.6 needs no reduction, so the samples must come back bit for bit, hence the exact
// comparison.
TEST(MasterLimiter, AQuietMixPassesUnchangedOnlyDelayedAndTheGainComesBackAfterABurst) {
    std::vector<float> quiet = stereo(0.5f, [](float t) { return 0.6f * std::sin(3000.0f * t); });
    std::vector<float> out = quiet;
    mv::MasterLimiter limiter;
    limiter.process(out.data(), out.size() / 2);
    // The lookahead is in frames; doubling it gives the offset in interleaved floats.
    const std::size_t d = 2 * mv::MasterLimiter::kLookahead;
    for (std::size_t i = 0; i + d < out.size(); ++i)
        ASSERT_EQ(out[i + d], quiet[i]) << "sample " << i;

    std::vector<float> burst = stereo(0.1f, [](float) { return 3.0f; });
    limiter.process(burst.data(), burst.size() / 2);
    // A level of 3.0 at a gain of 0.35 would still be 1.05, over full scale, so the gain has to
    // end lower than that.
    EXPECT_LT(limiter.gain(), 0.35f);
    std::vector<float> after = stereo(1.0f, [](float) { return 0.1f; });
    limiter.process(after.data(), after.size() / 2);
    EXPECT_GT(limiter.gain(), 0.99f) << "recovers within a second";
}

TEST(PanLaw, KeepsThePowerAcrossTheFieldAndHeadsToTheRightSide) {
    // Left and right squared must add up to this at every pan position, so a sound keeps its
    // loudness as it moves across.
    const float h2 = mv::kVoiceGain * mv::kVoiceGain;
    for (float pan : {-1.0f, -0.5f, 0.0f, 0.3f, 1.0f}) {
        mv::PanGains g = mv::panGains(pan);
        EXPECT_NEAR(g.left * g.left + g.right * g.right, h2, 1e-5f) << pan;
        if (pan < 0) {
            EXPECT_GT(g.left, g.right) << pan;
        }
        if (pan > 0) {
            EXPECT_LT(g.left, g.right) << pan;
        }
    }
    EXPECT_NEAR(mv::panGains(-1.0f).right, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(mv::panGains(0.0f).left, mv::panGains(0.0f).right);
    // A pan that is not a number counts as centre, and one beyond 1 is clamped to the right edge.
    EXPECT_FLOAT_EQ(mv::panGains(std::nanf("")).left, mv::panGains(0.0f).left);
    EXPECT_FLOAT_EQ(mv::panGains(7.0f).right, mv::panGains(1.0f).right);

    EXPECT_FLOAT_EQ(mv::panForScreenX(0.0f, 1280), -mv::kPanWidth);
    EXPECT_FLOAT_EQ(mv::panForScreenX(640.0f, 1280), 0.0f);
    // 960 of 1280 is three quarters across, halfway from the centre to the right edge, so it gets
    // half the pan width.
    EXPECT_FLOAT_EQ(mv::panForScreenX(960.0f, 1280), 0.5f * mv::kPanWidth);
    EXPECT_FLOAT_EQ(mv::panForScreenX(5000.0f, 1280), mv::kPanWidth) << "off screen: the edge";
    // A screen of zero width gives the centre instead of a division by zero.
    EXPECT_FLOAT_EQ(mv::panForScreenX(100.0f, 0), 0.0f);
}

} // namespace
