/*
 * Checks the game's synthesised clips and the two backends that play them. The first tests measure
 * raw samples (length, peak, RMS, loop seam, effect of the seed) on one shared bank. The next
 * drive the recording backend with hand-fed update times, so that play records, voice lifetimes
 * and the rendered stereo mix can be checked without waiting. The last run the SDL mixer on a
 * dummy, a disk and a failing driver; SDL picks the driver from the environment, which must be set
 * before the backend is made and is put back afterwards.
 */
#include "art/sound_bank.h"
#include "art/synth.h"
#include "backends/local/recording_audio.h"
#include "backends/sdl/mixer_audio.h"
#include "engine/audio_backend.h"
#include "engine/audio_mix.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using mv::ClipData;

// Synthesised once for the whole test program: the clips are deterministic.
const std::vector<ClipData>& bank() {
    // A function-local static is built on the first call and lives until the program ends, so
    // pointers from findClip into it stay valid in all the tests. It is const because the tests
    // share it.
    static const std::vector<ClipData> clips = mv::synthesizeClips(1);
    return clips;
}

// The result points into the vector passed in, so that vector must outlive it and must not be
// resized meanwhile. An unknown name gives null.
const ClipData* findClip(const std::vector<ClipData>& clips, const std::string& name) {
    auto it =
        std::find_if(clips.begin(), clips.end(), [&](const ClipData& c) { return c.name == name; });
    return it == clips.end() ? nullptr : &*it;
}

bool isLoop(const std::string& name) {
    // Comparing with a std::string compares the text of the names; two char pointers would be
    // compared by address.
    return std::find(std::begin(mv::clips::kLoops), std::end(mv::clips::kLoops), name) !=
           std::end(mv::clips::kLoops);
}

// Largest absolute sample; an empty vector gives 0. A NaN sample is skipped, because std::max
// keeps its first argument when the comparison is false, so finiteness needs a check of its own.
float peak(const std::vector<float>& s) {
    float m = 0.0f;
    for (float x : s)
        m = std::max(m, std::abs(x));
    return m;
}

// The squares are summed in double so that a long clip does not lose its small terms. An empty
// vector divides zero by zero and gives NaN, which fails a less-than check as well as a
// greater-than one, so an empty range cannot pass as silence.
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
    {"swish1", {0.2f, 0.35f}},   {"swish2", {0.2f, 0.35f}},  {"swish3", {0.2f, 0.35f}},
    {"swish4", {0.2f, 0.35f}},   {"comboBig", {0.6f, 1.6f}}, {"throw", {0.25f, 0.35f}},
    {"bombThrow", {0.3f, 0.7f}}, {"fuse", {0.8f, 1.2f}},     {"blast", {1.0f, 1.4f}},
    {"combo", {0.4f, 1.2f}},     {"tick", {0.03f, 0.15f}},   {"freezeIn", {0.5f, 1.5f}},
    {"freezeOut", {0.5f, 1.5f}}, {"frenzy", {0.5f, 1.2f}},   {"doubleScore", {0.4f, 1.2f}},
    {"gameOver", {1.2f, 1.8f}},  {"loose", {0.2f, 0.6f}},    {"bombHit", {0.35f, 0.45f}},
    {"timeUp", {0.6f, 1.6f}},    {"cheer", {1.2f, 1.8f}},    {"start", {3.5f, 4.5f}},
    {"music", {16.0f, 24.0f}},
};

// A cut is short: it must not outlast the flurry it is part of.
constexpr LengthBounds kCutLength = {0.15f, 0.45f};

TEST(SynthesizedClips, EveryNamedClipIsMadeOnceAudibleAndInItsBounds) {
    const auto& clips = bank();
    // Equal sizes together with one match per listed name leave no room for an unlisted clip, as
    // long as kAll repeats no name.
    EXPECT_EQ(clips.size(), std::size(mv::clips::kAll));
    for (const char* name : mv::clips::kAll) {
        SCOPED_TRACE(name);
        EXPECT_EQ(std::count_if(clips.begin(), clips.end(),
                                [&](const ClipData& c) { return c.name == name; }),
                  1);
        const ClipData* clip = findClip(clips, name);
        ASSERT_NE(clip, nullptr);
        const bool cut = std::string_view(name).starts_with("cut");
        // A new clip needs an entry in kLengths unless its name starts with "cut", as those share
        // one range. Without this check, at() below would throw for a missing name instead of
        // failing with the name in the trace.
        ASSERT_TRUE(cut || kLengths.contains(name));
        const LengthBounds& bounds = cut ? kCutLength : kLengths.at(name);
        EXPECT_GE(clip->length(), bounds.min);
        EXPECT_LE(clip->length(), bounds.max);
        EXPECT_TRUE(std::all_of(clip->samples.begin(), clip->samples.end(),
                                [](float x) { return std::isfinite(x); }));
        EXPECT_LE(peak(clip->samples), 0.9f);
        // Audible: at least -40 dB RMS over the whole clip.
        EXPECT_GT(rms(clip->samples), 0.01f);
    }
}

// The loudest `window` seconds of a clip, as RMS.
float loudest(const std::vector<float>& s, float window = 0.1f) {
    auto w = static_cast<std::size_t>(window * mv::kSampleRate);
    // Double keeps the rounding error small, which matters here because the same sum is added to
    // and subtracted from over the whole clip.
    double acc = 0.0, best = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        acc += static_cast<double>(s[i]) * s[i];
        if (i >= w) acc -= static_cast<double>(s[i - w]) * s[i - w];
        best = std::max(best, acc);
    }
    return static_cast<float>(std::sqrt(best / static_cast<double>(w)));
}

TEST(SynthesizedClips, TheMusicSitsUnderTheSoundsOfCutting) {
    // The music is averaged over its whole length, while an effect counts by its loudest tenth of
    // a second, so a long quiet tail does not drag a sharp sound down. The 6 dB asked for below is
    // a ratio of about 2 in RMS.
    const float music = rms(findClip(bank(), mv::clips::kMusic)->samples);
    for (const char* name : {"swish1", "swish2", "swish3", "swish4", "cutApple2", "cutWatermelon2",
                             "cutCoconut2", "cutKiwi2", "throw", "combo", "comboBig", "blast"}) {
        SCOPED_TRACE(name);
        float effect = loudest(findClip(bank(), name)->samples);
        EXPECT_GT(20.0f * std::log10(effect / music), 6.0f) << "dB above the music";
    }
}

TEST(SynthesizedClips, OneShotsStartAndEndAtRest) {
    for (const ClipData& clip : bank()) {
        // Loops run on into their own start and need not fade to zero at the end; the seam test
        // covers them.
        if (isLoop(clip.name)) continue;
        SCOPED_TRACE(clip.name);
        EXPECT_LT(std::abs(clip.samples.front()), 1e-3f);
        EXPECT_LT(std::abs(clip.samples.back()), 1e-3f);
    }
}

// A seam is clean when the step from the last sample to the first is no bigger than the steps
// the clip takes between neighbouring samples anyway; a tail cut off at the end (instead of
// ringing on into the start) shows as a step far above them.
TEST(SynthesizedClips, LoopsStartAtRestAndRunFromTheirLastSampleIntoTheirFirst) {
    for (const char* name : mv::clips::kLoops) {
        SCOPED_TRACE(name);
        const ClipData* clip = findClip(bank(), name);
        ASSERT_NE(clip, nullptr);
        const std::vector<float>& s = clip->samples;
        std::vector<float> steps;
        for (std::size_t i = 1; i < s.size(); ++i)
            steps.push_back(std::abs(s[i] - s[i - 1]));
        // Picks the 99.9th percentile of the steps without a full sort. Of 48000 steps it takes
        // the one at index 47952, so the few largest jumps, such as a hard attack, do not widen
        // what the seam is allowed. Multiplying before dividing matters: 999 / 1000 alone is 0 in
        // integers.
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
        float usualStep = steps[steps.size() * 999 / 1000];
        EXPECT_LE(std::abs(s.front() - s.back()), usualStep);
        // A loop starts from silence when first played: it must not start mid-wave, or the
        // first sample is a click.
        float peak = *std::max_element(s.begin(), s.end(),
                                       [](float a, float b) { return std::abs(a) < std::abs(b); });
        // The local peak is the signed sample of largest magnitude, hence the second abs. One
        // hundredth of it is 40 dB down.
        EXPECT_LE(std::abs(s.front()), 0.01f * std::abs(peak));
    }
}

TEST(SynthesizedClips, SameSeedGivesTheSameSamplesAndAnotherSeedOtherNoise) {
    std::vector<ClipData> again = mv::synthesizeClips(1);
    // The loop indexes both vectors with the same i, so a difference in size has to end the test
    // here.
    ASSERT_EQ(again.size(), bank().size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].name, bank()[i].name);
        // The whole vectors are compared exactly, with no tolerance: the same seed must give the
        // same floats. Using == inside EXPECT_TRUE keeps the samples out of the failure message,
        // which shows the clip's name instead.
        EXPECT_TRUE(again[i].samples == bank()[i].samples) << again[i].name;
    }
    std::vector<ClipData> other = mv::synthesizeClips(2);
    const ClipData* a = findClip(bank(), mv::clips::kSwish[0]);
    const ClipData* b = findClip(other, mv::clips::kSwish[0]);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->samples == b->samples);
}

// The lengths known without synthesis are the synthesised clips' own, to the sample, in order.
TEST(SynthesizedClips, TheirLengthsAreKnownWithoutMakingThem) {
    // These entries carry a frame count but no samples, so length() has to give the same value for
    // them as for a clip with its samples filled in. The comparison below is exact, which calls
    // for the same arithmetic on both sides.
    std::vector<ClipData> lengths = mv::clipLengths();
    ASSERT_EQ(lengths.size(), bank().size());
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        EXPECT_EQ(lengths[i].name, bank()[i].name);
        EXPECT_TRUE(lengths[i].samples.empty()) << lengths[i].name;
        EXPECT_EQ(lengths[i].frames, bank()[i].samples.size()) << lengths[i].name;
        EXPECT_EQ(lengths[i].length(), bank()[i].length()) << lengths[i].name;
    }
}

// ---------------------------------------------------------------------------------------------

ClipData toneClip(const std::string& name, float seconds) {
    ClipData c{name, std::vector<float>(static_cast<std::size_t>(seconds * mv::kSampleRate))};
    for (std::size_t i = 0; i < c.samples.size(); ++i)
        c.samples[i] = 0.2f * std::sin(static_cast<float>(i) * 0.05f);
    return c;
}

// Members are initialised in the order they are declared, so audio has to stay above the two clips
// that are added to it. The lengths, 0.5 s and 0.25 s, are what the timing test counts with.
class RecordingAudio : public ::testing::Test {
  protected:
    std::unique_ptr<mv::AudioBackend> audio = mv::makeRecordingAudio();
    mv::ClipHandle shortClip = audio->addClip(toneClip("short", 0.5f));
    mv::ClipHandle loopClip = audio->addClip(toneClip("loop", 0.25f));
};

TEST_F(RecordingAudio, RecordsEveryPlayAtTheLastUpdateTimeWithItsVolumeClamped) {
    EXPECT_TRUE(audio->available());
    audio->update(1.25);
    audio->play(shortClip, 1.7f, false);
    audio->update(2.0);
    audio->play(loopClip, -0.3f, true);
    // NaN fails every ordered comparison, so a plain clamp could let it through; it has to be
    // recorded as silence, as r[2] shows.
    audio->play(shortClip, std::nanf(""), false);
    audio->play(shortClip, 0.4f, false);
    EXPECT_EQ(audio->play(99, 1.0f, false), -1); // unknown clip: nothing played

    const std::vector<mv::PlayRecord>& r = *audio->records();
    // Five plays were asked for and four are recorded: the one with an unknown clip leaves no
    // entry.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].time, 1.25);
    EXPECT_EQ(r[0].clip, "short");
    EXPECT_EQ(r[0].volume, 1.0f);
    EXPECT_FALSE(r[0].loop);
    EXPECT_EQ(r[1].time, 2.0);
    EXPECT_EQ(r[1].clip, "loop");
    EXPECT_EQ(r[1].volume, 0.0f);
    EXPECT_TRUE(r[1].loop);
    EXPECT_EQ(r[2].volume, 0.0f);
    EXPECT_EQ(r[3].volume, 0.4f);
}

TEST_F(RecordingAudio, OneShotsEndAfterTheirLengthOfUnpausedTimeLoopsNever) {
    // The one-shot lasts 0.5 s. It sounds from 10.0 to 10.2, is held until 15.0, and has used 0.2
    // + 0.25 = 0.45 s at 15.25 but 0.55 s at 15.35, when it must be over. The steps stay clear of
    // the exact end, so rounding cannot decide the result.
    audio->update(10.0);
    mv::VoiceHandle once = audio->play(shortClip, 1.0f, false);
    mv::VoiceHandle loop = audio->play(loopClip, 1.0f, true);
    audio->update(10.2);
    audio->pause(once);
    // A paused voice counts as not playing, so isPlaying alone does not tell a paused voice from
    // an ended one.
    EXPECT_FALSE(audio->isPlaying(once));
    audio->update(15.0); // paused time does not count
    audio->resume(once);
    EXPECT_TRUE(audio->isPlaying(once));
    audio->update(15.25);
    EXPECT_TRUE(audio->isPlaying(once));
    audio->update(15.35);
    EXPECT_FALSE(audio->isPlaying(once));
    audio->update(100.0);
    EXPECT_TRUE(audio->isPlaying(loop));
}

TEST_F(RecordingAudio, StaleAndUnknownHandlesChangeNothing) {
    mv::VoiceHandle first = audio->play(loopClip, 0.5f, true);
    audio->stop(first);
    mv::VoiceHandle second = audio->play(loopClip, 0.5f, true);
    EXPECT_NE(first, second);
    // Three ways for a handle to name no voice: one that was stopped, the failure value of play,
    // and a number not handed out here. The live second voice must come through all the calls with
    // its state and volume unchanged.
    for (mv::VoiceHandle h : {first, -1, 12345}) {
        audio->setVolume(h, 0.1f);
        audio->pause(h);
        audio->resume(h);
        audio->stop(h);
        EXPECT_FALSE(audio->isPlaying(h));
    }
    EXPECT_TRUE(audio->isPlaying(second));
    EXPECT_EQ(audio->voiceVolume(second), 0.5f);
    audio->setVolume(second, 3.0f);
    EXPECT_EQ(audio->voiceVolume(second), 1.0f);
}

// The rendered mix: left and right of a range of frames.
struct Channels {
    std::vector<float> left, right;
};
// Copies the half-open range of frames from a to b, with times in seconds. Samples are
// interleaved, so frame f has its left sample at 2f and its right at 2f + 1. The huge default end
// is cut to the mix's length, and a start past the end gives empty channels.
Channels split(const mv::RenderedMix& mix, double from = 0.0, double to = 1e9) {
    Channels c;
    auto a = static_cast<std::size_t>(from * mv::kSampleRate);
    auto b = std::min(mix.frames(), static_cast<std::size_t>(to * mv::kSampleRate));
    for (std::size_t f = a; f < b; ++f) {
        c.left.push_back(mix.stereo[2 * f]);
        c.right.push_back(mix.stereo[2 * f + 1]);
    }
    return c;
}

TEST(RecordingAudioMix, RendersEachVoiceWhereItIsPannedForAsLongAsItSounds) {
    // The test keeps its own share of the mix, which the backend fills as update moves time on.
    auto mix = std::make_shared<mv::RenderedMix>();
    std::unique_ptr<mv::AudioBackend> audio = mv::makeRecordingAudio(mix);
    mv::ClipHandle tone = audio->addClip(toneClip("tone", 0.5f));
    audio->update(0.0);
    audio->playPanned(tone, 1.0f, false, -1.0f); // 0 .. 0.5 s, left only
    audio->update(1.0);
    mv::VoiceHandle right = audio->playPanned(tone, 1.0f, true, 0.6f); // from 1 s, right of centre
    audio->update(2.0);
    audio->pause(right);
    audio->update(3.0);
    audio->resume(right);
    audio->setPan(right, -1.0f); // moved across to the left edge
    audio->update(3.5);

    // The mix reaches exactly to the last update, 3.5 s, through the silent stretches as well.
    // Whole-number arithmetic on the rate gives the exact frame count.
    ASSERT_EQ(mix->frames(), 3u * mv::kSampleRate + mv::kSampleRate / 2);
    EXPECT_EQ(audio->records()->at(1).pan, 0.6f);
    // Most windows keep 0.05 s away from a start, stop or pan change, so a short ramp at the
    // change is not measured as part of the steady sound.
    Channels first = split(*mix, 0.05, 0.45), gap = split(*mix, 0.6, 0.95),
             second = split(*mix, 1.05, 1.95), paused = split(*mix, 2.05, 3.0),
             moved = split(*mix, 3.05, 3.5);
    EXPECT_GT(rms(first.left), 0.05f);
    EXPECT_LT(rms(first.right), 1e-6f);
    EXPECT_LT(peak(gap.left) + peak(gap.right), 1e-6f) << "a one-shot ends with its clip";
    // Pan 0.6 must lean clearly to the right and still leave something on the left, which the next
    // check asks for; a backend that picked one side by the sign of the pan would fail there.
    EXPECT_GT(rms(second.right), 2.0f * rms(second.left));
    EXPECT_GT(rms(second.left), 0.01f) << "right of centre, not hard right";
    EXPECT_LT(peak(paused.left) + peak(paused.right), 1e-6f) << "a paused voice is silent";
    EXPECT_GT(rms(moved.left), 0.05f);
    EXPECT_LT(rms(moved.right), 1e-6f) << "re-panned while it plays";
}

// The worst moment of a game: a five-fruit combo cut in one stroke over the music, five
// splats and five swishes in the same few milliseconds, the combo chime, a throw and the fuse.
TEST(RecordingAudioMix, AFiveFruitComboOverTheMusicStaysBelowFullScale) {
    auto mix = std::make_shared<mv::RenderedMix>();
    std::unique_ptr<mv::AudioBackend> audio = mv::makeRecordingAudio(mix);
    std::map<std::string, mv::ClipHandle> h;
    for (const ClipData& c : bank())
        h[c.name] = audio->addClip(c);
    float rawPeak = 0.0f; // what the voices sum to at full volume, before the master bus
    audio->update(0.0);
    audio->play(h["music"], 1.0f, true);
    // The same pile-up is played at three places in the music, so the result does not hang on one
    // passage of it.
    for (double at : {1.0, 5.3, 9.1}) {
        audio->update(at);
        for (int i = 0; i < 5; ++i) {
            // Pans run -0.6, -0.3, 0, 0.3 and 0.6 across the stroke. The remainders below give
            // cuts 0, 1, 2, 0, 1 and swishes 0, 1, 2, 3, 0.
            float pan = -0.6f + 0.3f * static_cast<float>(i);
            audio->playPanned(h[mv::clips::kCut[i % 3][0]], 1.0f, false, pan);
            audio->playPanned(h[mv::clips::kSwish[i % 4]], 1.0f, false, pan);
        }
        audio->play(h["combo"], 1.0f, false);
        audio->play(h["throw"], 1.0f, false);
        // The fuse is looped and not stopped, so the second and third pile-ups also play over the
        // fuses of the earlier ones.
        audio->playPanned(h["fuse"], 1.0f, true, 0.4f);
        audio->playPanned(h["blast"], 1.0f, false, -0.2f);
    }
    // The last of the 720 updates is at 12 s, which leaves the pile-up at 9.1 s another 2.9 s to
    // sound.
    for (int f = 1; f <= 12 * 60; ++f)
        audio->update(static_cast<double>(f) / 60.0);
    // Adds up separate peaks as though they fell on the same sample.
    for (const char* name :
         {"cutApple1", "cutOrange1", "cutWatermelon1", "swish1", "swish2", "combo", "music"})
        rawPeak += peak(findClip(bank(), name)->samples);

    const float heard = peak(mix->stereo);
    // Counts samples at or beyond the largest positive 16-bit value, 32767 / 32768, which is where
    // clipping would show.
    const auto fullScale = std::count_if(mix->stereo.begin(), mix->stereo.end(), [](float x) {
        return std::abs(x) >= 32767.0f / 32768.0f;
    });
    EXPECT_GT(rawPeak * mv::kVoiceGain, 1.0f) << "the pile-up is loud enough to clip";
    EXPECT_EQ(fullScale, 0);
    EXPECT_LE(heard, mv::kLimiterCeiling);
    // A lower limit as well, since a bus that simply turned everything far down would meet the two
    // checks above.
    EXPECT_GT(heard, 0.5f) << "still loud";
}

// ---------------------------------------------------------------------------------------------

// SDL2_mixer on SDL's dummy driver: a real mixer and a clock-driven device, without hardware.
class MixerAudio : public ::testing::Test {
  protected:
    void SetUp() override {
        // The old value is copied into a string at once, because setenv may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) oldDriver = old;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio = mv::makeMixerAudio();
        // A fatal failure in SetUp skips the test body, but TearDown still runs and puts the
        // environment back.
        ASSERT_TRUE(audio->available());
        longClip = audio->addClip(toneClip("long", 5.0f));
        blipClip = audio->addClip(toneClip("blip", 0.05f));
    }
    void TearDown() override {
        audio.reset();
        if (oldDriver)
            setenv("SDL_AUDIODRIVER", oldDriver->c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }
    // Empty means the variable was not set at all, in which case TearDown unsets it rather than
    // leaving an empty string.
    std::optional<std::string> oldDriver;
    std::unique_ptr<mv::AudioBackend> audio;
    mv::ClipHandle longClip = -1, blipClip = -1;
};

TEST_F(MixerAudio, PlaysPausesResumesAndStopsAVoice) {
    mv::VoiceHandle v = audio->play(longClip, 0.5f, false);
    ASSERT_GE(v, 0);
    EXPECT_TRUE(audio->isPlaying(v));
    EXPECT_EQ(audio->voiceVolume(v), 0.5f);
    audio->setVolume(v, 2.0f);
    EXPECT_EQ(audio->voiceVolume(v), 1.0f);
    audio->pause(v);
    EXPECT_FALSE(audio->isPlaying(v));
    audio->resume(v);
    EXPECT_TRUE(audio->isPlaying(v));
    audio->stop(v);
    EXPECT_FALSE(audio->isPlaying(v));
    EXPECT_EQ(audio->play(-1, 1.0f, false), -1);
    EXPECT_EQ(audio->play(99, 1.0f, false), -1);
}

TEST_F(MixerAudio, AOneShotEndsOnItsOwnAsTheDeviceConsumesIt) {
    mv::VoiceHandle v = audio->play(blipClip, 1.0f, false);
    ASSERT_GE(v, 0);
    // The device runs in real time, so the end of the 0.05 s blip has to be polled for. The
    // deadline only bounds a hang: a voice that never ends leaves the loop after 3 s and fails the
    // check below.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (audio->isPlaying(v) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(audio->isPlaying(v));
}

TEST_F(MixerAudio, AStaleHandleDoesNotTouchTheVoiceThatReusedItsChannel) {
    mv::VoiceHandle first = audio->play(longClip, 0.7f, false);
    audio->stop(first);
    mv::VoiceHandle second = audio->play(longClip, 0.7f, false);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    audio->setVolume(first, 0.0f);
    audio->pause(first);
    audio->stop(first);
    EXPECT_TRUE(audio->isPlaying(second));
    // Exact equality means the volume is kept as the float that was given. Read back from
    // SDL_mixer's steps of 1/128 it would differ, as 0.7 x 128 is 89.6.
    EXPECT_EQ(audio->voiceVolume(second), 0.7f);
    EXPECT_FALSE(audio->isPlaying(first));
}

TEST_F(MixerAudio, WhenEveryChannelIsBusyTheOldestOneShotMakesRoomAndLoopsStay) {
    // The loop is started first, so it is older than all the one-shots; stealing purely by age
    // would take it before any of them. The clip's 5 s keep the shots from ending on their own
    // while the 200 plays are made.
    mv::VoiceHandle loop = audio->play(longClip, 0.3f, true);
    std::vector<mv::VoiceHandle> shots;
    shots.reserve(200);
    for (int i = 0; i < 200; ++i)
        shots.push_back(audio->play(longClip, 0.3f, false));
    EXPECT_TRUE(std::all_of(shots.begin(), shots.end(), [](mv::VoiceHandle h) { return h >= 0; }));
    EXPECT_FALSE(audio->isPlaying(shots.front())); // stolen
    EXPECT_TRUE(audio->isPlaying(shots.back()));
    EXPECT_TRUE(audio->isPlaying(loop));
}

// Sets environment variables for its lifetime and puts back what was there.
class ScopedEnv {
  public:
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        // The name is kept as a pointer and not copied, so the caller's string must outlive this
        // object; the tests pass literals.
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // Undone in reverse order, so that a name set twice ends at its first value: the second
        // entry restores the value from the first set, then the first entry restores the original.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            if (it->second)
                setenv(it->first, it->second->c_str(), 1);
            else
                unsetenv(it->first);
    }

  private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// SDL's disk driver writes what the device would play to a file: the real mixer's output, read
// back. A pile of loud voices hard left comes out limited, below full scale, and on the left.
TEST(MixerAudioOutput, APileOfLoudVoicesIsLimitedBelowFullScaleAndPanned) {
    // A name of this process's own: two test runs at once (two builds) must not share it.
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("mervola-disk-audio-" + std::to_string(getpid()) + ".raw"))
                                 .string();
    {
        // Declared before the backend and so destroyed after it: the backend shuts down while the
        // disk driver is still named. The block has to end before the file is read, so that the
        // driver has finished writing it.
        ScopedEnv env;
        env.set("SDL_AUDIODRIVER", "disk");
        env.set("SDL_DISKAUDIOFILE", file);
        std::unique_ptr<mv::AudioBackend> audio = mv::makeMixerAudio();
        ASSERT_TRUE(audio->available());
        ClipData loud{"loud", std::vector<float>(mv::kSampleRate / 2)};
        for (std::size_t i = 0; i < loud.samples.size(); ++i)
            loud.samples[i] = 0.9f * std::sin(static_cast<float>(i) * 0.07f);
        mv::ClipHandle clip = audio->addClip(loud);
        // Eight sines of peak 0.9 can add up to 7.2 on the left before any gain, far over full
        // scale.
        for (int i = 0; i < 8; ++i)
            ASSERT_GE(audio->playPanned(clip, 1.0f, false, -1.0f), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the first check, so a failing run leaves no file behind.
    std::filesystem::remove(file);
    // Reads the bytes as native floats, so the device must be opened with 32-bit float samples.
    // The division drops an incomplete sample at the end.
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    // This many values is a quarter of a second in stereo, well under the 700 ms slept, to allow
    // for a slow start.
    ASSERT_GT(out.size(), 2u * mv::kSampleRate / 4) << "the device ran";
    std::vector<float> left, right;
    for (std::size_t f = 0; 2 * f + 1 < out.size(); ++f) {
        left.push_back(out[2 * f]);
        right.push_back(out[2 * f + 1]);
    }
    EXPECT_GT(peak(left), 0.5f) << "sounded, loud";
    EXPECT_LE(peak(out), mv::kLimiterCeiling + 1e-6f);
    EXPECT_LT(peak(right), 0.01f) << "hard left";
}

TEST(MixerAudioWithoutDevice, WarnsOnceAndRunsSilent) {
    // ALSA given a configuration with no devices in it fails on any machine, sound card or not,
    // and complains on its own as it does when there is no card.
    const std::string noDevices =
        (std::filesystem::temp_directory_path() / "mervola-alsa-empty.conf").string();
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before ALSA gets its path.
    std::ofstream(noDevices) << "# no devices\n";
    // Where the driver started but no device opened, the silent backend holds SDL's audio
    // subsystem until it goes (stopping it waits a tenth of a second for the driver's device
    // watcher), so that the next backend starts afresh, on the driver asked for then.
    struct Case {
        const char* what;
        const char* driver;
        bool verbose;
        bool holds;
    };
    for (Case c : {Case{"no such SDL driver", "mervola-no-such-driver", false, false},
                   Case{"ALSA without a device", "alsa", false, true},
                   Case{"ALSA without a device, verbose", "alsa", true, true}}) {
        SCOPED_TRACE(c.what);
        std::string err;
        std::unique_ptr<mv::AudioBackend> audio;
        // Starts at a value other than the expected -1, so the check below shows that play itself
        // returned it.
        mv::VoiceHandle v = 0;
        {
            ScopedEnv env;
            env.set("SDL_AUDIODRIVER", c.driver);
            env.set("ALSA_CONFIG_PATH", noDevices);
            // Capture spans making the backend and using it, so a second warning from play,
            // setVolume or update would be counted too.
            testing::internal::CaptureStderr();
            audio = mv::makeMixerAudio(c.verbose);
            mv::ClipHandle clip = audio->addClip(toneClip("tone", 0.1f));
            v = audio->play(clip, 1.0f, false);
            audio->setVolume(v, 0.5f);
            audio->update(1.0);
            err = testing::internal::GetCapturedStderr();
        }
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO) != 0, c.holds);
        EXPECT_FALSE(audio->available());
        EXPECT_EQ(v, -1);
        EXPECT_FALSE(audio->isPlaying(v));
        std::vector<std::string> lines;
        // Splits at line feeds and drops any text after the last one. For "a\nb\n" it takes "a"
        // from 0, "b" from 2, and stops at 4.
        for (std::size_t at = 0, nl; (nl = err.find('\n', at)) != std::string::npos; at = nl + 1)
            lines.push_back(err.substr(at, nl - at));
        ASSERT_FALSE(lines.empty()) << err;
        const std::string& last = lines.back();
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the line begins with this text.
        EXPECT_EQ(last.rfind("audio: no device (", 0), 0u) << err;
        EXPECT_NE(last.find("); running silent"), std::string::npos) << err;
        if (!c.verbose) {
            EXPECT_EQ(lines.size(), 1u) << err;
        } else {
            EXPECT_GT(lines.size(), 1u) << "ALSA's own lines, when asked for\n" << err;
            // Every line but the last, which is the warning already checked above.
            for (std::size_t i = 0; i + 1 < lines.size(); ++i)
                EXPECT_EQ(lines[i].rfind("audio: ALSA: ", 0), 0u) << lines[i];
        }
        audio.reset();
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the silent backend let the subsystem go";
    }
    std::filesystem::remove(noDevices);
}

} // namespace
