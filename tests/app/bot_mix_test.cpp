// What the player hears of a real game: a minute of Classic played by the bot, with the music
// on, rendered through the recording backend's master bus exactly as the device mixes it: loud
// enough, never clipped, the cuts placed where they happen.
// Set MERVOLA_MIX_WAV to a path to keep the rendered minute as a WAV file.

#include "app/Bot.h"
#include "app/Session.h"
#include "art/sound_bank.h"
#include "backends/local/recording_audio.h"
#include "engine/audio_mix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kFullScale = 32767.0f / 32768.0f; // the largest 16-bit sample

struct Level {
    float peak = 0.0f;
    double rms = 0.0;
    long fullScale = 0; // samples at or past full scale
};

Level measure(const std::vector<float>& s, std::size_t from, std::size_t to, std::size_t step) {
    Level l;
    double sum = 0.0;
    std::size_t n = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); i += step, ++n) {
        float a = std::abs(s[i]);
        l.peak = std::max(l.peak, a);
        l.fullScale += a >= kFullScale;
        sum += static_cast<double>(a) * a;
    }
    l.rms = n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
    return l;
}

// The mix as a 16-bit stereo WAV, for listening to or measuring with other tools.
void writeWav(const std::string& path, const std::vector<float>& stereo) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<uint32_t>(stereo.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1); // PCM
    u16(2);
    u32(mv::kSampleRate);
    u32(mv::kSampleRate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (float x : stereo)
        u16(static_cast<uint16_t>(
            static_cast<int16_t>(std::lround(std::clamp(x, -1.0f, kFullScale) * 32768.0f))));
}

double dbfs(double x) {
    return 20.0 * std::log10(std::max(x, 1e-9));
}

TEST(BotGameMix, AMinuteOfPlayOverTheMusicNeverReachesFullScaleAndIsInStereo) {
    constexpr int kSeconds = 60;
    auto mix = std::make_shared<mv::RenderedMix>();
    app::SessionDesc d;
    d.scene = 1;
    d.seed = 5;
    d.audio = mv::makeRecordingAudio(mix);
    app::Session s(std::move(d));
    app::Bot bot(5);
    for (int f = 0; f < kSeconds * 60; ++f)
        s.step(bot.next(s.world()));

    ASSERT_GE(mix->frames(), static_cast<std::size_t>(kSeconds - 1) * mv::kSampleRate);
    Level all = measure(mix->stereo, 0, mix->stereo.size(), 1);
    Level left = measure(mix->stereo, 0, mix->stereo.size(), 2);
    Level right = measure(mix->stereo, 1, mix->stereo.size(), 2);
    double sideSum = 0.0;
    for (std::size_t f = 0; f < mix->frames(); ++f)
        sideSum += std::abs(mix->stereo[2 * f] - mix->stereo[2 * f + 1]);
    int splats = 0;
    float minPan = 0.0f, maxPan = 0.0f;
    for (const mv::PlayRecord& r : *s.audio().records())
        if (r.clip.starts_with("cut")) {
            ++splats;
            minPan = std::min(minPan, r.pan);
            maxPan = std::max(maxPan, r.pan);
        }
    std::printf("bot mix: %.1f s, peak %.2f dBFS, rms %.1f dBFS (left %.1f, right %.1f), %ld "
                "full-scale samples, %d cuts panned %.2f .. %.2f\n",
                static_cast<double>(mix->frames()) / mv::kSampleRate, dbfs(all.peak), dbfs(all.rms),
                dbfs(left.rms), dbfs(right.rms), all.fullScale, splats, static_cast<double>(minPan),
                static_cast<double>(maxPan));
    RecordProperty("peak_dbfs_x100", static_cast<int>(std::lround(dbfs(all.peak) * 100)));
    RecordProperty("full_scale_samples", static_cast<int>(all.fullScale));
    // MERVOLA_MIX_WAV=path keeps the minute as a WAV file.
    if (const char* wav = std::getenv("MERVOLA_MIX_WAV")) writeWav(wav, mix->stereo);

    EXPECT_EQ(all.fullScale, 0);
    EXPECT_LE(all.peak, mv::kLimiterCeiling);
    // As loud as players expect a game to be (about -16 LUFS integrated, measured outside the
    // test with ffmpeg's ebur128 on MERVOLA_MIX_WAV), yet never at full scale.
    EXPECT_GT(dbfs(all.rms), -22.0) << "the game is as loud as a game";
    EXPECT_GE(splats, 10) << "the bot cut fruit";
    EXPECT_LT(minPan, -0.1f) << "fruit cut on the left sounds on the left";
    EXPECT_GT(maxPan, 0.1f) << "and on the right on the right";
    EXPECT_GT(sideSum / static_cast<double>(mix->frames()), 1e-4) << "left and right differ";
}

} // namespace
