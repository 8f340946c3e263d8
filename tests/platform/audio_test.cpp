/*
 * Measures the clips returned by mv::synthesizeClips without playing them. The tests share one set
 * made with seed 1, find clips in it by name and work on the raw samples with small helpers. They
 * check the set against the list of names and a table of lengths, then how one-shots and loops
 * begin and end. The last test makes two more sets, one to show that a seed repeats exactly and
 * one to show that it matters.
 */
#include "platform/audio_backend.h"
#include "platform/sound_bank.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using mv::ClipData;

// Synthesised once for the whole test program: the clips are deterministic.
const std::vector<ClipData>& bank() {
    static const std::vector<ClipData> clips = mv::synthesizeClips(1);
    return clips;
}

// The pointer leads into the vector passed in, so it lasts only as long as that vector stays alive
// and unchanged. It is null when no clip has the name, and callers assert on that first.
const ClipData* findClip(const std::vector<ClipData>& clips, const std::string& name) {
    auto it =
        std::find_if(clips.begin(), clips.end(), [&](const ClipData& c) { return c.name == name; });
    return it == clips.end() ? nullptr : &*it;
}

bool isLoop(const std::string& name) {
    return std::find(std::begin(mv::clips::kLoops), std::end(mv::clips::kLoops), name) !=
           std::end(mv::clips::kLoops);
}

// A NaN sample would not show here, because std::max keeps m when the comparison fails; the
// isfinite check in the test catches it.
float peak(const std::vector<float>& s) {
    float m = 0.0f;
    for (float x : s)
        m = std::max(m, std::abs(x));
    return m;
}

// Sums in double so that small squares are not lost in a long clip. An empty clip gives 0 / 0, a
// NaN, which fails the audibility check.
float rms(const std::vector<float>& s) {
    double sum = 0.0;
    for (float x : s)
        sum += static_cast<double>(x) * x;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
}

struct LengthBounds {
    float min, max; // seconds
};

// What the game's content expects of each clip's length.
const std::map<std::string, LengthBounds> kLengths = {
    {"swish1", {0.2f, 0.35f}}, {"swish2", {0.2f, 0.35f}},     {"swish3", {0.2f, 0.35f}},
    {"swish4", {0.2f, 0.35f}}, {"splat1", {0.2f, 0.3f}},      {"splat2", {0.2f, 0.3f}},
    {"splat3", {0.2f, 0.3f}},  {"throw", {0.25f, 0.35f}},     {"bombThrow", {0.3f, 0.7f}},
    {"fuse", {0.8f, 1.2f}},    {"blast", {1.0f, 1.4f}},       {"combo", {0.4f, 1.2f}},
    {"tick", {0.03f, 0.15f}},  {"freezeIn", {0.5f, 1.5f}},    {"freezeOut", {0.5f, 1.5f}},
    {"frenzy", {0.5f, 1.2f}},  {"doubleScore", {0.4f, 1.2f}}, {"gameOver", {1.2f, 1.8f}},
    {"loose", {0.2f, 0.6f}},   {"bombHit", {0.35f, 0.45f}},   {"timeUp", {0.6f, 1.6f}},
    {"cheer", {1.2f, 1.8f}},   {"start", {3.5f, 4.5f}},       {"music", {16.0f, 24.0f}},
};

TEST(SynthesizedClips, EveryNamedClipIsMadeOnceAudibleAndInItsBounds) {
    const auto& clips = bank();
    // Together with the count of one per name below, this rules out clips that are not in the
    // list, as long as the list repeats no name.
    EXPECT_EQ(clips.size(), std::size(mv::clips::kAll));
    for (const char* name : mv::clips::kAll) {
        SCOPED_TRACE(name);
        EXPECT_EQ(std::count_if(clips.begin(), clips.end(),
                                [&](const ClipData& c) { return c.name == name; }),
                  1);
        const ClipData* clip = findClip(clips, name);
        ASSERT_NE(clip, nullptr);
        // A listed clip with no length entry fails here by name instead of throwing from at().
        ASSERT_TRUE(kLengths.contains(name));
        const LengthBounds& bounds = kLengths.at(name);
        EXPECT_GE(clip->length(), bounds.min);
        EXPECT_LE(clip->length(), bounds.max);
        EXPECT_TRUE(std::all_of(clip->samples.begin(), clip->samples.end(),
                                [](float x) { return std::isfinite(x); }));
        EXPECT_LE(peak(clip->samples), 0.9f);
        // Audible: at least -40 dB RMS over the whole clip.
        EXPECT_GT(rms(clip->samples), 0.01f);
    }
}

TEST(SynthesizedClips, OneShotsStartAndEndAtRest) {
    for (const ClipData& clip : bank()) {
        // A loop runs on into its own start, so it need not be at rest at either end.
        if (isLoop(clip.name)) continue;
        SCOPED_TRACE(clip.name);
        EXPECT_LT(std::abs(clip.samples.front()), 1e-3f);
        EXPECT_LT(std::abs(clip.samples.back()), 1e-3f);
    }
}

// A seam is clean when the step from the last sample to the first is no bigger than the steps
// the clip takes between neighbouring samples anyway; a tail cut off at the end (instead of
// ringing on into the start) shows as a step far above them.
TEST(SynthesizedClips, LoopsRunFromTheirLastSampleIntoTheirFirst) {
    for (const char* name : mv::clips::kLoops) {
        SCOPED_TRACE(name);
        const ClipData* clip = findClip(bank(), name);
        ASSERT_NE(clip, nullptr);
        const std::vector<float>& s = clip->samples;
        std::vector<float> steps;
        for (std::size_t i = 1; i < s.size(); ++i)
            steps.push_back(std::abs(s[i] - s[i - 1]));
        // Only one position has to be in order, so a full sort is not needed. With 48000 samples
        // there are 47999 steps and the index is 47951, so 47 steps may be larger without raising
        // the limit.
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
        float usualStep = steps[steps.size() * 999 / 1000];
        EXPECT_LE(std::abs(s.front() - s.back()), usualStep);
    }
}

TEST(SynthesizedClips, SameSeedGivesTheSameSamplesAndAnotherSeedOtherNoise) {
    std::vector<ClipData> again = mv::synthesizeClips(1);
    ASSERT_EQ(again.size(), bank().size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].name, bank()[i].name);
        // Compares exactly, with no tolerance, and prints the clip's name instead of two long
        // lists of samples.
        EXPECT_TRUE(again[i].samples == bank()[i].samples) << again[i].name;
    }
    std::vector<ClipData> other = mv::synthesizeClips(2);
    const ClipData* a = findClip(bank(), mv::clips::kSwish[0]);
    const ClipData* b = findClip(other, mv::clips::kSwish[0]);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->samples == b->samples);
}

} // namespace
