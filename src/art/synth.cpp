// Every clip the game plays, made from noise, damped sines and additive tones at start-up.
// Each clip draws from its own generator seeded from (seed, clip name), so clips do not change
// when another clip's recipe does. One-shots end on raised-cosine fades and are normalised to a
// peak chosen per clip (at most 0.9, leaving the mixer headroom); the two loops ("fuse",
// "music") are built periodic instead: every tail that runs past the end rings on from sample 0.

#include "art/synth.h"

#include "art/sound_bank.h"
#include "art/synth_dsp.h"
#include "engine/audio_backend.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace mv {
namespace {

using namespace synth;
using Buffer = std::vector<float>;

// Filter coefficients of sweeping filters are recomputed every this many samples.
constexpr std::size_t kControlStep = 16;

Buffer silence(float seconds) {
    return Buffer(samplesFor(seconds), 0.0f);
}
float timeAt(std::size_t i) {
    return static_cast<float>(i) * kDt;
}

ClipData finishOneShot(const char* name, Buffer buf, float peak, float fadeIn = 0.002f,
                       float fadeOut = 0.02f) {
    removeDc(buf);
    normalise(buf, peak);
    fadeEnds(buf, fadeIn, fadeOut);
    return {name, std::move(buf)};
}

// Adds a short burst of shaped noise (a mallet's contact, a clap's slap) at `start`.
void addNoiseBurst(Buffer& out, Rng& rng, std::size_t start, float amp, float decay, float lowHz,
                   float highHz, bool wrap = false) {
    OnePole lo, hi;
    lo.tune(highHz);
    hi.tune(lowHz);
    std::size_t n = samplesFor(decay * 7.0f);
    if (!wrap) n = std::min(n, start < out.size() ? out.size() - start : 0);
    float env = amp, k = decayPerSample(decay);
    std::size_t i = start % out.size();
    for (std::size_t s = 0; s < n; ++s) {
        out[i] += env * hi.high(lo.low(rng.bipolar()));
        env *= k;
        if (++i == out.size()) i = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Swishes and whooshes: noise through a band-pass whose centre sweeps up to a turning point and
// back down, with a narrow band riding above it that gives the sweep an audible pitch.

struct SwishDef {
    float seconds = 0.28f;
    float fromHz = 600.0f;  // band centre at the start
    float peakHz = 3800.0f; // band centre at the loudest point
    float toHz = 1400.0f;   // band centre at the end
    float peakAt = 0.3f;    // where sweep and loudness turn, as a fraction of the length
    float q = 1.4f;         // width of the main band (higher is narrower)
    float whistle = 0.35f;  // level of the narrow band 1.6x above the main one
    float fallPower = 2.0f; // how quickly the tail dies after the turn
};

Buffer swish(Rng& rng, const SwishDef& d) {
    Buffer out = silence(d.seconds);
    std::size_t n = out.size();
    std::size_t turn = std::max<std::size_t>(1, samplesFor(d.seconds * d.peakAt));
    float rise = std::pow(d.peakHz / d.fromHz, 1.0f / static_cast<float>(turn));
    float fall = std::pow(d.toHz / d.peakHz, 1.0f / static_cast<float>(n - turn));
    Svf body, whistle;
    float hz = d.fromHz;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % kControlStep == 0) {
            body.tune(hz, d.q);
            whistle.tune(hz * 1.6f, 8.0f);
        }
        float env;
        if (i < turn) {
            env = smoothstep(static_cast<float>(i) / static_cast<float>(turn));
        } else {
            float v = static_cast<float>(i - turn) / static_cast<float>(n - turn);
            env = std::pow(1.0f - v, d.fallPower);
        }
        float x = rng.bipolar();
        out[i] = env * (body.band(x) + d.whistle * whistle.band(x));
        hz *= i < turn ? rise : fall;
    }
    return out;
}

// A soft low "woomph" under a whoosh: low-passed noise with a swelling envelope.
void addWoomph(Buffer& out, Rng& rng, float amp, float hz, float peakAt) {
    OnePole lp1, lp2;
    lp1.tune(hz);
    lp2.tune(hz);
    float n = static_cast<float>(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        float u = static_cast<float>(i) / n;
        float env = u < peakAt ? smoothstep(u / peakAt)
                               : std::pow(1.0f - (u - peakAt) / (1.0f - peakAt), 2.0f);
        out[i] += amp * env * lp2.low(lp1.low(rng.bipolar())) * 4.0f;
    }
}

ClipData makeSwish(Rng& rng, const char* name, const SwishDef& d) {
    return finishOneShot(name, swish(rng, d), 0.7f, 0.002f, 0.01f);
}

ClipData makeThrow(Rng& rng, float seconds) {
    Buffer out = swish(rng, {.seconds = seconds,
                             .fromHz = 220.0f,
                             .peakHz = 950.0f,
                             .toHz = 330.0f,
                             .peakAt = 0.45f,
                             .q = 0.8f,
                             .whistle = 0.12f,
                             .fallPower = 1.6f});
    addWoomph(out, rng, 0.5f, 180.0f, 0.45f);
    return finishOneShot(clips::kThrow, std::move(out), 0.6f, 0.003f, 0.02f);
}

// ---------------------------------------------------------------------------------------------
// Fuse: a bright hiss that flutters, with crackles and the odd louder pop. Built periodic when
// `loop` is set: flutter rates fit whole cycles into the length, crackles wrap, and the filters
// run over the noise twice so their state at the end is the state the start was made with.

Buffer fuse(Rng& rng, float seconds, bool loop) {
    Buffer noise = silence(seconds);
    for (float& s : noise)
        s = rng.bipolar();
    Buffer out = silence(seconds);
    std::size_t n = out.size();
    float cycles1 = std::round(9.0f * seconds), cycles2 = std::round(23.0f * seconds);
    Svf band;
    band.tune(5200.0f, 0.7f);
    OnePole hp;
    hp.tune(2200.0f);
    for (int pass = loop ? 0 : 1; pass < 2; ++pass) {
        for (std::size_t i = 0; i < n; ++i) {
            float y = hp.high(band.band(noise[i]));
            if (pass == 1) {
                float u = static_cast<float>(i) / static_cast<float>(n);
                float flutter =
                    0.62f + 0.22f * sine(cycles1 * u) + 0.16f * sine(cycles2 * u + 0.3f);
                out[i] = 0.55f * y * flutter;
            }
        }
    }
    int crackles = static_cast<int>(45.0f * seconds);
    for (int c = 0; c < crackles; ++c) {
        auto at = static_cast<std::size_t>(rng.uniform() * static_cast<float>(n));
        float a = rng.uniform();
        addMode(out, at, rng.range(1800.0f, 7000.0f), 0.15f + 0.85f * a * a * a,
                rng.range(0.0006f, 0.0018f), {.wrap = loop});
    }
    int pops = std::max(1, static_cast<int>(4.0f * seconds));
    for (int c = 0; c < pops; ++c) {
        auto at = static_cast<std::size_t>(rng.uniform() * static_cast<float>(n));
        addMode(out, at, rng.range(700.0f, 1300.0f), rng.range(0.4f, 0.7f),
                rng.range(0.003f, 0.005f), {.wrap = loop});
        addNoiseBurst(out, rng, at, 0.5f, 0.004f, 800.0f, 6000.0f, loop);
    }
    return out;
}

// A loop may begin playing from silence: turn it so sample 0 sits where the signal is closest
// to zero and flattest. Turning a periodic buffer keeps it periodic.
void rotateToQuietStart(Buffer& buf) {
    std::size_t best = 0;
    float bestScore = 1e9f;
    for (std::size_t i = 0; i + 1 < buf.size(); ++i) {
        float score = std::abs(buf[i]) + std::abs(buf[i + 1] - buf[i]);
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    std::rotate(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(best), buf.end());
}

ClipData makeFuse(Rng& rng, float seconds) {
    Buffer out = fuse(rng, seconds, true);
    removeDc(out);
    normalise(out, 0.55f);
    rotateToQuietStart(out);
    return {clips::kFuse, std::move(out)};
}

ClipData makeBombThrow(Rng& rng, float seconds) {
    Buffer out = swish(rng, {.seconds = seconds,
                             .fromHz = 150.0f,
                             .peakHz = 700.0f,
                             .toHz = 220.0f,
                             .peakAt = 0.4f,
                             .q = 0.75f,
                             .whistle = 0.1f,
                             .fallPower = 1.5f});
    addWoomph(out, rng, 0.7f, 140.0f, 0.4f);
    Buffer hiss = fuse(rng, seconds, false);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] += 0.35f * hiss[i] * smoothstep(timeAt(i) / 0.06f);
    return finishOneShot(clips::kBombThrow, std::move(out), 0.7f, 0.003f, 0.04f);
}

// ---------------------------------------------------------------------------------------------
// Blast: a crack, a noise body whose low-pass closes from bright to dull, a rumble of brown noise,
// a sub-bass drop and a little debris, pushed through soft saturation for grit.

ClipData makeBlast(Rng& rng, float seconds) {
    Buffer out = silence(seconds);
    Svf body;
    OnePole dcBlock, rumble;
    dcBlock.tune(20.0f);
    rumble.tune(180.0f);
    Phasor sub;
    float brown = 0.0f;
    Fall crack(1.0f, 0.004f), cutoff(6000.0f, 0.16f), bodyFast(0.8f, 0.22f), bodySlow(0.2f, 0.5f),
        rumbleEnv(3.0f, 0.45f), dropEnv(0.9f, 0.35f), pitch(60.0f, 0.18f);
    for (std::size_t i = 0; i < out.size(); ++i) {
        float t = timeAt(i);
        float noise = rng.bipolar();
        float cut = cutoff.next();
        if (i % kControlStep == 0) body.tune(150.0f + cut, 0.8f);
        float attack = std::min(1.0f, t / 0.003f);
        float bodyEnv = attack * (bodyFast.next() + bodySlow.next());
        brown = 0.995f * brown + 0.05f * noise;
        float rum = std::min(1.0f, t / 0.01f) * rumbleEnv.next() * rumble.low(dcBlock.high(brown));
        float drop =
            std::min(1.0f, t / 0.005f) * dropEnv.next() * sine(sub.advance(28.0f + pitch.next()));
        float x = crack.next() * noise + 1.2f * bodyEnv * body.process(noise).low + rum + drop;
        out[i] = saturate(1.4f * x);
    }
    // Debris pattering down after the bang.
    for (int k = 0; k < 14; ++k) {
        float t0 = rng.range(0.08f, 0.7f);
        addMode(out, samplesFor(t0), rng.range(900.0f, 3200.0f),
                rng.range(0.05f, 0.2f) * (1.0f - t0), rng.range(0.002f, 0.006f));
    }
    return finishOneShot(clips::kBlast, std::move(out), 0.9f, 0.0005f, 0.12f);
}

// ---------------------------------------------------------------------------------------------
// Struck tones from damped sines.

struct Partial {
    float ratio; // of the struck note's pitch
    float amp;
    float decay; // seconds to fall by 1/e
};

// Glockenspiel-like bar: bright, sweet and short.
constexpr Partial kChimeBar[] = {{1.0f, 1.0f, 0.55f},
                                 {2.0f, 0.22f, 0.3f},
                                 {2.76f, 0.35f, 0.22f},
                                 {5.40f, 0.16f, 0.1f},
                                 {8.93f, 0.07f, 0.05f}};
// Church/boxing bell: hum below the strike note, minor-third and fifth partials.
constexpr Partial kBell[] = {{0.5f, 0.35f, 1.1f},  {1.0f, 1.0f, 0.8f},  {1.19f, 0.35f, 0.6f},
                             {1.5f, 0.25f, 0.45f}, {2.0f, 0.3f, 0.4f},  {2.52f, 0.15f, 0.25f},
                             {3.0f, 0.1f, 0.18f},  {4.07f, 0.06f, 0.1f}};
// Marimba bar: tuned to 1:4:10 with quickly dying overtones.
constexpr Partial kMarimba[] = {{1.0f, 1.0f, 0.42f}, {4.0f, 0.3f, 0.1f}, {10.0f, 0.1f, 0.03f}};
// Woodblock: hollow, very short.
constexpr Partial kWood[] = {{1.0f, 1.0f, 0.022f}, {2.3f, 0.5f, 0.012f}, {3.6f, 0.3f, 0.006f}};

// Strikes a note of `partials` at `hz`; `decayScale` lengthens or shortens its ring.
template <std::size_t N>
void strikeNote(Buffer& out, long start, float hz, float amp, const Partial (&partials)[N],
                float decayScale = 1.0f, const ModeOptions& opt = {}) {
    std::array<Mode, N> modes;
    for (std::size_t k = 0; k < N; ++k)
        modes[k] = {hz * partials[k].ratio, amp * partials[k].amp, partials[k].decay * decayScale};
    addModes(out, start, modes.data(), N, opt);
}

// ---------------------------------------------------------------------------------------------
// Cuts: each fruit kind has its own, built from the same parts in its own measure: a snap (a
// short bright band of noise: the skin giving way), a body (damped modes: a thump for the soft
// fruit, a hollow knock for the coconut), a crunch (a scatter of tiny clicks: crisp flesh
// breaking), a wet squelch (noise through a resonant low-pass that closes fast) and a few juice
// drops. Every kind is made in kCutTakes takes a little apart in pitch, each from its own noise, so
// a flurry of cuts of one kind does not sound like one sample repeated.

struct CutDef {
    float seconds = 0.28f;
    float snap = 0.6f, snapHz = 3000.0f, snapQ = 1.2f, snapDecay = 0.012f;
    float body = 0.6f, bodyHz = 140.0f, bodyDecay = 0.05f;
    float knock = 0.0f, knockHz = 420.0f; // hollow shell: woodblock partials
    float crunch = 0.0f;                  // clicks per second of the clip's first 60 ms, scaled
    float crunchHz = 3500.0f;
    float wet = 0.8f, squishHz = 4000.0f, squishQ = 2.5f;
    int drops = 4;
};

// Pitch factors of the takes: about a semitone either side.
constexpr float kTakePitch[clips::kCutTakes] = {0.95f, 1.0f, 1.06f};

ClipData makeCut(Rng& rng, const char* name, const CutDef& d, float pitch) {
    Buffer out = silence(d.seconds);
    Svf snapBand, squish;
    snapBand.tune(d.snapHz * pitch, d.snapQ);
    OnePole lump;
    lump.tune(40.0f);
    Phasor thump;
    const float kSnap = decayPerSample(d.snapDecay);
    float snapEnv = d.snap;
    for (std::size_t i = 0; i < out.size(); ++i) {
        float t = timeAt(i);
        float x = snapEnv * std::min(1.0f, t / 0.0008f) * snapBand.band(rng.bipolar()) * 2.0f;
        snapEnv *= kSnap;
        float hz = d.bodyHz * pitch * (0.5f + 0.5f * std::exp(-t / 0.025f));
        x += d.body * strike(t, 0.0015f, d.bodyDecay) * sine(thump.advance(hz));
        if (d.wet > 0.0f) {
            if (i % kControlStep == 0)
                squish.tune(300.0f + d.squishHz * pitch * std::exp(-t / 0.05f), d.squishQ);
            float thick = 0.6f + 0.4f * std::clamp(lump.low(rng.bipolar()) * 8.0f, -1.0f, 1.0f);
            float env =
                strike(t - 0.004f, 0.003f, 0.05f) + 0.4f * strike(t - 0.035f, 0.004f, 0.05f);
            x += d.wet * env * thick * squish.process(rng.bipolar()).low;
        }
        out[i] = x;
    }
    if (d.knock > 0.0f) strikeNote(out, 0, d.knockHz * pitch, d.knock, kWood, 2.2f);
    auto clicks = static_cast<int>(d.crunch);
    for (int k = 0; k < clicks; ++k) {
        float t0 = 0.002f + 0.06f * rng.uniform() * rng.uniform();
        addMode(out, samplesFor(t0), rng.range(0.6f, 1.6f) * d.crunchHz * pitch,
                rng.range(0.25f, 0.6f) * (1.0f - 8.0f * t0), rng.range(0.0008f, 0.002f));
    }
    for (int k = 0; k < d.drops; ++k) {
        float t0 = 0.02f + rng.uniform() * (d.seconds - 0.08f);
        float f0 = rng.range(700.0f, 1500.0f) * pitch, rise = rng.range(1.6f, 2.6f);
        float dur = rng.range(0.012f, 0.028f), amp = rng.range(0.15f, 0.35f);
        Phasor ph;
        std::size_t start = samplesFor(t0), len = samplesFor(dur);
        for (std::size_t s = 0; s < len && start + s < out.size(); ++s) {
            float u = static_cast<float>(s) / static_cast<float>(len);
            out[start + s] += amp * strike(timeAt(s), 0.001f, dur * 0.35f) *
                              sine(ph.advance(f0 * std::pow(rise, u)));
        }
    }
    return finishOneShot(name, std::move(out), 0.85f, 0.0005f, 0.03f);
}

// In FruitKind order (clips::kCut's rows).
const CutDef kCutDefs[] = {
    // Apple: a crisp snap and crunch, little juice.
    {.seconds = 0.22f,
     .snap = 1.0f,
     .snapHz = 3800.0f,
     .snapQ = 1.4f,
     .snapDecay = 0.01f,
     .body = 0.35f,
     .bodyHz = 190.0f,
     .bodyDecay = 0.03f,
     .crunch = 10,
     .crunchHz = 4200.0f,
     .wet = 0.35f,
     .squishHz = 5000.0f,
     .drops = 1},
    // Orange: a juicy squirt through a soft peel.
    {.seconds = 0.3f,
     .snap = 0.45f,
     .snapHz = 2600.0f,
     .body = 0.5f,
     .bodyHz = 130.0f,
     .wet = 1.1f,
     .squishHz = 4200.0f,
     .squishQ = 2.8f,
     .drops = 6},
    // Watermelon: a deep, wet crunch.
    {.seconds = 0.42f,
     .snap = 0.5f,
     .snapHz = 1800.0f,
     .snapQ = 0.9f,
     .snapDecay = 0.02f,
     .body = 1.0f,
     .bodyHz = 78.0f,
     .bodyDecay = 0.09f,
     .crunch = 16,
     .crunchHz = 2600.0f,
     .wet = 1.2f,
     .squishHz = 3000.0f,
     .squishQ = 3.2f,
     .drops = 8},
    // Lemon: a sharp, tart spritz.
    {.seconds = 0.24f,
     .snap = 0.8f,
     .snapHz = 4800.0f,
     .snapQ = 1.6f,
     .body = 0.3f,
     .bodyHz = 170.0f,
     .wet = 0.75f,
     .squishHz = 6000.0f,
     .squishQ = 2.0f,
     .drops = 3},
    // Peach: soft and mushy.
    {.seconds = 0.3f,
     .snap = 0.2f,
     .snapHz = 2000.0f,
     .body = 0.6f,
     .bodyHz = 110.0f,
     .bodyDecay = 0.06f,
     .wet = 1.0f,
     .squishHz = 2400.0f,
     .squishQ = 2.2f,
     .drops = 3},
    // Pear: a grainy crispness.
    {.seconds = 0.24f,
     .snap = 0.7f,
     .snapHz = 3000.0f,
     .body = 0.4f,
     .bodyHz = 150.0f,
     .crunch = 8,
     .crunchHz = 3000.0f,
     .wet = 0.55f,
     .squishHz = 4200.0f,
     .drops = 2},
    // Coconut: a hollow knock on a hard shell, a splash of water after.
    {.seconds = 0.32f,
     .snap = 0.5f,
     .snapHz = 1600.0f,
     .snapQ = 1.0f,
     .snapDecay = 0.006f,
     .body = 0.4f,
     .bodyHz = 210.0f,
     .bodyDecay = 0.03f,
     .knock = 1.0f,
     .knockHz = 440.0f,
     .crunch = 4,
     .crunchHz = 2200.0f,
     .wet = 0.3f,
     .squishHz = 3000.0f,
     .drops = 3},
    // Kiwi: a small soft squelch.
    {.seconds = 0.2f,
     .snap = 0.3f,
     .snapHz = 3400.0f,
     .body = 0.4f,
     .bodyHz = 200.0f,
     .bodyDecay = 0.03f,
     .wet = 0.85f,
     .squishHz = 5200.0f,
     .squishQ = 2.6f,
     .drops = 3},
    // Plum: a juicy pop.
    {.seconds = 0.26f,
     .snap = 0.35f,
     .snapHz = 2800.0f,
     .body = 0.55f,
     .bodyHz = 165.0f,
     .bodyDecay = 0.035f,
     .wet = 0.95f,
     .squishHz = 3600.0f,
     .squishQ = 3.0f,
     .drops = 5},
    // Pineapple: a fibrous, prickly crunch.
    {.seconds = 0.32f,
     .snap = 0.7f,
     .snapHz = 2800.0f,
     .snapQ = 0.9f,
     .snapDecay = 0.016f,
     .body = 0.55f,
     .bodyHz = 115.0f,
     .bodyDecay = 0.05f,
     .crunch = 20,
     .crunchHz = 3200.0f,
     .wet = 0.7f,
     .squishHz = 3800.0f,
     .drops = 4},
};
static_assert(std::size(kCutDefs) == std::size(clips::kCut));

// A combo is heard over the cuts that made it: a bright run of chime bars up a major chord,
// with a sparkle of noise on each strike.
Buffer comboRun(Rng& rng, const float* notes, int count, float step, float seconds) {
    Buffer out = silence(seconds);
    for (int k = 0; k < count; ++k) {
        std::size_t at = samplesFor(step * static_cast<float>(k));
        bool last = k == count - 1;
        float amp = 0.7f + 0.3f * static_cast<float>(k) / static_cast<float>(count - 1);
        strikeNote(out, static_cast<long>(at), midiHz(notes[k]), amp, kChimeBar,
                   last ? 1.3f : 0.8f);
        // The octave above, softly: a glassier, more present strike.
        strikeNote(out, static_cast<long>(at), midiHz(notes[k] + 12.0f), 0.3f * amp, kChimeBar,
                   0.5f);
        addNoiseBurst(out, rng, at, 0.2f, 0.0015f, 2500.0f, 10000.0f);
    }
    return out;
}

ClipData makeCombo(Rng& rng, float seconds) {
    // C6, E6, G6 climbing, each a little louder; the last one rings longest.
    constexpr float notes[] = {84.0f, 88.0f, 91.0f};
    Buffer out = comboRun(rng, notes, 3, 0.065f, seconds);
    addRoom(out, 0.25f);
    return finishOneShot(clips::kCombo, std::move(out), 0.85f, 0.001f, 0.15f);
}

ClipData makeComboBig(Rng& rng, float seconds) {
    // Up the chord to the octave, then a bell under the top note.
    constexpr float notes[] = {84.0f, 88.0f, 91.0f, 96.0f};
    Buffer out = comboRun(rng, notes, 4, 0.06f, seconds);
    strikeNote(out, samplesFor(0.18f), midiHz(84.0f), 0.45f, kBell, 0.8f);
    addRoom(out, 0.3f);
    return finishOneShot(clips::kComboBig, std::move(out), 0.85f, 0.001f, 0.2f);
}

ClipData makeTick(Rng& rng, float seconds) {
    Buffer out = silence(seconds);
    strikeNote(out, 0, 1150.0f, 1.0f, kWood);
    addNoiseBurst(out, rng, 0, 0.6f, 0.0008f, 1500.0f, 8000.0f);
    return finishOneShot(clips::kTick, std::move(out), 0.65f, 0.0005f, 0.01f);
}

ClipData makeTimeUp(Rng& rng, float seconds) {
    // Two quick strikes of a bell, the second a touch louder, then the ring.
    Buffer out = silence(seconds);
    for (int k = 0; k < 2; ++k) {
        std::size_t at = samplesFor(0.2f * static_cast<float>(k));
        strikeNote(out, at, 1320.0f, k == 0 ? 0.8f : 1.0f, kBell);
        addNoiseBurst(out, rng, at, 0.3f, 0.002f, 1500.0f, 9000.0f);
    }
    addRoom(out, 0.2f);
    return finishOneShot(clips::kTimeUp, std::move(out), 0.8f, 0.001f, 0.15f);
}

// ---------------------------------------------------------------------------------------------
// Sustained additive tones (brass, soft square) with pitch bends and vibrato.

struct ToneDef {
    float hz = 440.0f;
    float seconds = 0.3f;
    float amp = 1.0f;
    int harmonics = 7;
    bool oddOnly = false;     // soft square instead of brass-like saw
    float brightness = 0.75f; // the n-th harmonic played (number k) weighs brightness^(n-1)/k
    float blat = 0.25f;       // extra brightness at the attack, gone after about 0.15 s
    float attack = 0.012f;
    float release = 0.06f;
    float bendFrom = 0.0f; // semitones the pitch slides in from
    float bendTime = 0.05f;
    float vibratoDepth = 0.0f; // semitones
    float vibratoHz = 5.5f;
    float vibratoDelay = 0.12f;
    float droop = 0.0f; // semitones the pitch sinks over the note
};

// One cycle of a waveform, read with linear interpolation; phase in cycles, 0..1.
struct Wavetable {
    static constexpr int kSize = 1024;
    std::array<float, kSize + 1> t{};
    float at(float phase) const {
        float x = phase * kSize;
        auto i = static_cast<int>(x);
        float f = x - static_cast<float>(i);
        auto u = static_cast<std::size_t>(i);
        return t[u] + (t[u + 1] - t[u]) * f;
    }
};

// One cycle of the tone at a given brightness (see ToneDef::brightness).
Wavetable toneCycle(const ToneDef& d, float brightness) {
    int step = d.oddOnly ? 2 : 1;
    int harmonics = std::min(
        d.harmonics, static_cast<int>(0.45f * kSampleRate / d.hz / static_cast<float>(step)));
    Wavetable w;
    for (int i = 0; i < Wavetable::kSize; ++i) {
        float p = static_cast<float>(i) / Wavetable::kSize, sum = 0.0f, weight = 1.0f;
        for (int h = 0, k = 1; h < harmonics; ++h, k += step) {
            sum += weight / static_cast<float>(k) * sine(p * static_cast<float>(k));
            weight *= brightness;
        }
        w.t[static_cast<std::size_t>(i)] = sum;
    }
    w.t[Wavetable::kSize] = w.t[0];
    return w;
}

void addTone(Buffer& out, float startSeconds, const ToneDef& d) {
    std::size_t start = samplesFor(startSeconds), n = samplesFor(d.seconds);
    if (start >= out.size()) return;
    n = std::min(n, out.size() - start);
    // The attack's extra brightness fades from the bright cycle to the settled one.
    const float peakBright = std::min(1.0f, d.brightness + d.blat);
    const Wavetable settled = toneCycle(d, d.brightness), bright = toneCycle(d, peakBright);
    const float attackRate = kDt / d.attack, releaseRate = kDt / d.release;
    Phasor ph, vib;
    float hz = d.hz, blend = 1.0f;
    for (std::size_t s = 0; s < n; ++s) {
        // Pitch and brightness move slowly: update them at control rate.
        if (s % kControlStep == 0) {
            float t = timeAt(s);
            float semis = d.bendFrom * std::exp(-t / d.bendTime) + d.droop * (t / d.seconds);
            float depth = d.vibratoDepth * smoothstep((t - d.vibratoDelay) / 0.15f);
            semis += depth * sine(vib.advance(d.vibratoHz * kControlStep));
            hz = d.hz * std::exp2(semis / 12.0f);
            float b = std::min(1.0f, d.brightness + d.blat * std::exp(-t / 0.05f));
            blend =
                peakBright > d.brightness ? (b - d.brightness) / (peakBright - d.brightness) : 0.0f;
        }
        float env = std::min(1.0f, static_cast<float>(s) * attackRate) *
                    std::min(1.0f, static_cast<float>(n - s) * releaseRate);
        float p = ph.advance(hz);
        float y = settled.at(p);
        if (blend > 0.001f) y += blend * (bright.at(p) - y);
        out[start + s] += d.amp * env * y;
    }
}

ClipData makeDoubleScore(Rng& rng, float seconds) {
    // Short pickup G5 over E5, then a held C6 over G5 and E5, with a glint on the downbeat.
    Buffer out = silence(seconds);
    ToneDef pickup{.seconds = 0.13f, .release = 0.03f, .bendFrom = -0.6f, .bendTime = 0.02f};
    ToneDef held{.seconds = 0.62f,
                 .release = 0.2f,
                 .bendFrom = -0.8f,
                 .bendTime = 0.03f,
                 .vibratoDepth = 0.12f,
                 .vibratoDelay = 0.2f};
    auto with = [](ToneDef d, float note, float amp) {
        d.hz = midiHz(note);
        d.amp = amp;
        return d;
    };
    addTone(out, 0.0f, with(pickup, 79.0f, 1.0f));
    addTone(out, 0.0f, with(pickup, 76.0f, 0.55f));
    addTone(out, 0.15f, with(held, 84.0f, 1.0f));
    addTone(out, 0.15f, with(held, 79.0f, 0.55f));
    addTone(out, 0.15f, with(held, 76.0f, 0.45f));
    strikeNote(out, samplesFor(0.15f), midiHz(96.0f), 0.25f, kChimeBar);
    addNoiseBurst(out, rng, samplesFor(0.15f), 0.08f, 0.002f, 3000.0f, 10000.0f);
    addRoom(out, 0.22f);
    return finishOneShot(clips::kDoubleScore, std::move(out), 0.85f, 0.002f, 0.05f);
}

ClipData makeGameOver(Rng&, float seconds) {
    // G4, F#4, F4 and a long E4 that wobbles and sags: the classic let-down, kept soft.
    Buffer out = silence(seconds);
    constexpr float notes[] = {67.0f, 66.0f, 65.0f};
    for (int k = 0; k < 3; ++k)
        addTone(out, 0.3f * static_cast<float>(k),
                {.hz = midiHz(notes[k]),
                 .seconds = 0.27f,
                 .harmonics = 4,
                 .oddOnly = true,
                 .brightness = 0.55f,
                 .blat = 0.2f,
                 .attack = 0.015f,
                 .release = 0.07f,
                 .bendFrom = 0.4f,
                 .bendTime = 0.04f});
    addTone(out, 0.9f,
            {.hz = midiHz(64.0f),
             .seconds = 0.64f,
             .harmonics = 4,
             .oddOnly = true,
             .brightness = 0.55f,
             .blat = 0.2f,
             .attack = 0.015f,
             .release = 0.3f,
             .bendFrom = 0.4f,
             .bendTime = 0.04f,
             .vibratoDepth = 0.35f,
             .vibratoHz = 5.0f,
             .vibratoDelay = 0.1f,
             .droop = -1.0f});
    addRoom(out, 0.2f);
    return finishOneShot(clips::kGameOver, std::move(out), 0.65f, 0.002f, 0.03f);
}

ClipData makeLoose(Rng& rng, float seconds) {
    // A dull thud, then a low blip that bends down.
    Buffer out = silence(seconds);
    Phasor thud, blip;
    OnePole lp;
    lp.tune(400.0f);
    for (std::size_t i = 0; i < out.size(); ++i) {
        float t = timeAt(i);
        float hz = 45.0f + 45.0f * std::exp(-t / 0.03f);
        float body =
            strike(t, 0.002f, 0.06f) * (sine(thud.advance(hz)) + 0.8f * lp.low(rng.bipolar()));
        float tb = t - 0.09f;
        float bend = 150.0f + 55.0f * std::exp(-std::max(tb, 0.0f) / 0.05f);
        float p = blip.advance(bend);
        float tone =
            tb < 0.0f ? 0.0f : strike(tb, 0.005f, 0.07f) * (sine(p) + 0.15f * sine(3.0f * p));
        out[i] = body + 0.55f * tone;
    }
    return finishOneShot(clips::kLoose, std::move(out), 0.75f, 0.001f, 0.04f);
}

ClipData makeBombHit(Rng& rng, float seconds) {
    // Two detuned saws and a sub square, overdriven, with a fast flutter: an angry buzzer.
    Buffer out = silence(seconds);
    SawOsc a, b;
    Phasor sub, flutter;
    OnePole lp1, lp2;
    lp1.tune(3500.0f);
    lp2.tune(3500.0f);
    for (std::size_t i = 0; i < out.size(); ++i) {
        float t = timeAt(i);
        float subWave = sine(sub.advance(49.0f)) > 0.0f ? 0.5f : -0.5f;
        float x = a.next(98.0f) + b.next(103.8f) + subWave + 0.25f * rng.bipolar();
        float env =
            std::min(1.0f, t / 0.005f) * (t > 0.28f ? std::exp(-(t - 0.28f) / 0.04f) : 1.0f);
        float trem = 0.75f + 0.25f * sine(flutter.advance(24.0f));
        out[i] = env * trem * lp2.low(lp1.low(saturate(2.2f * x)));
    }
    return finishOneShot(clips::kBombHit, std::move(out), 0.7f, 0.001f, 0.02f);
}

// ---------------------------------------------------------------------------------------------
// Freeze: glassy inharmonic partials gliding together, each shimmering at its own rate, with a
// frosty hiss and sparkles; freezing rises into a crystal ting, thawing falls and dulls.

struct GlassDef {
    float seconds = 1.0f;
    float fromHz = 700.0f;
    float toHz = 2100.0f;
    float glideTime = 0.7f;  // seconds to reach toHz
    float shimmerHz = 16.0f; // tremolo rate of the lowest partial
    float attack = 0.08f;
    float releaseFrom = 0.6f; // fraction of the length where the tone starts to fade
    float dullTo = 1.0f;      // low-pass closes to this fraction of the start brightness
    int sparkles = 30;
    float sparkleBias = 1.0f; // >1 pushes sparkles later, <1 earlier
};

Buffer glass(Rng& rng, const GlassDef& d) {
    constexpr Partial kGlass[] = {
        {1.0f, 1.0f, 0.0f}, {2.32f, 0.5f, 0.0f}, {4.25f, 0.3f, 0.0f}, {6.63f, 0.15f, 0.0f}};
    Buffer out = silence(d.seconds);
    std::size_t n = out.size();
    Phasor ph[4], trem[4]; // partials; their tremolos, advanced at control rate
    float shimmer[4] = {};
    Svf frost;
    frost.tune(7000.0f, 2.0f);
    OnePole dull;
    float rate = std::pow(d.toHz / d.fromHz, 1.0f / (d.glideTime * kSampleRate));
    float hz = d.fromHz;
    for (std::size_t i = 0; i < n; ++i) {
        float u = static_cast<float>(i) / static_cast<float>(n);
        float fade = u < d.releaseFrom ? 1.0f : 1.0f - (u - d.releaseFrom) / (1.0f - d.releaseFrom);
        float env = smoothstep(timeAt(i) / d.attack) * fade * std::sqrt(fade);
        if (i % kControlStep == 0) {
            for (std::size_t k = 0; k < 4; ++k) {
                float rate = d.shimmerHz * (1.0f + 0.17f * static_cast<float>(k)) * kControlStep;
                shimmer[k] =
                    kGlass[k].amp *
                    (0.6f + 0.4f * sine(trem[k].advance(rate) + 0.25f * static_cast<float>(k)));
            }
        }
        float sum = 0.0f;
        for (std::size_t k = 0; k < 4; ++k)
            sum += shimmer[k] * sine(ph[k].advance(hz * kGlass[k].ratio));
        if (i % kControlStep == 0) dull.tune(12000.0f * (1.0f + (d.dullTo - 1.0f) * u));
        out[i] = env * (dull.low(sum) + 0.12f * frost.band(rng.bipolar()));
        if (timeAt(i) < d.glideTime) hz *= rate;
    }
    for (int k = 0; k < d.sparkles; ++k) {
        float at = std::pow(rng.uniform(), 1.0f / d.sparkleBias) * (d.seconds - 0.15f);
        addMode(out, samplesFor(at), rng.range(3000.0f, 9000.0f), rng.range(0.08f, 0.25f),
                rng.range(0.008f, 0.025f));
    }
    return out;
}

ClipData makeFreezeIn(Rng& rng, float seconds) {
    Buffer out = glass(rng, {.seconds = seconds,
                             .fromHz = 700.0f,
                             .toHz = 2100.0f,
                             .glideTime = 0.55f,
                             .shimmerHz = 16.0f,
                             .attack = 0.08f,
                             .releaseFrom = 0.55f,
                             .dullTo = 1.0f,
                             .sparkles = 34,
                             .sparkleBias = 1.6f});
    // The ice sets: E7, B7 and E8 struck together as the glide arrives.
    for (float note : {100.0f, 107.0f, 112.0f})
        addMode(out, samplesFor(0.55f), midiHz(note), 0.3f, 0.3f);
    addRoom(out, 0.35f, 0.84f, 0.25f);
    return finishOneShot(clips::kFreezeIn, std::move(out), 0.7f, 0.003f, 0.1f);
}

ClipData makeFreezeOut(Rng& rng, float seconds) {
    Buffer out = glass(rng, {.seconds = seconds,
                             .fromHz = 1800.0f,
                             .toHz = 480.0f,
                             .glideTime = 0.7f,
                             .shimmerHz = 11.0f,
                             .attack = 0.02f,
                             .releaseFrom = 0.3f,
                             .dullTo = 0.12f,
                             .sparkles = 16,
                             .sparkleBias = 0.5f});
    // A crack of ice at the start.
    addNoiseBurst(out, rng, 0, 0.6f, 0.003f, 2500.0f, 10000.0f);
    addMode(out, 0, 3300.0f, 0.3f, 0.05f);
    addRoom(out, 0.3f, 0.8f, 0.3f);
    return finishOneShot(clips::kFreezeOut, std::move(out), 0.7f, 0.001f, 0.1f);
}

// ---------------------------------------------------------------------------------------------
// Frenzy: a fast pentatonic run up two octaves in a bright plucked voice over a noise riser,
// landing on a ringing top note.

ClipData makeFrenzy(Rng& rng, float seconds) {
    Buffer out = silence(seconds);
    constexpr float run[] = {72, 74, 76, 79, 81, 84, 86, 88, 91, 93, 96};
    constexpr float step = 0.045f;
    constexpr Partial kPluck[] = {{1.0f, 1.0f, 0.12f},
                                  {2.0f, 0.5f, 0.09f},
                                  {3.0f, 0.33f, 0.07f},
                                  {4.0f, 0.25f, 0.05f},
                                  {5.0f, 0.2f, 0.04f}};
    int count = static_cast<int>(std::size(run));
    for (int k = 0; k < count; ++k) {
        bool last = k == count - 1;
        std::size_t at = samplesFor(step * static_cast<float>(k));
        float amp = 0.55f + 0.45f * static_cast<float>(k) / static_cast<float>(count - 1);
        strikeNote(out, at, midiHz(run[k]), amp, kPluck, last ? 3.5f : 1.0f);
        if (last) strikeNote(out, at, midiHz(run[k] - 12.0f), 0.5f, kChimeBar);
    }
    Svf riser;
    float end = step * static_cast<float>(count - 1);
    for (std::size_t i = 0; i < out.size(); ++i) {
        float t = timeAt(i);
        if (t > end + 0.05f) break;
        if (i % kControlStep == 0)
            riser.tune(500.0f * std::pow(12.0f, std::min(t / end, 1.0f)), 2.0f);
        float env = smoothstep(t / end) * std::clamp((end + 0.05f - t) / 0.05f, 0.0f, 1.0f);
        out[i] += 0.25f * env * riser.band(rng.bipolar());
    }
    addRoom(out, 0.2f);
    return finishOneShot(clips::kFrenzy, std::move(out), 0.8f, 0.001f, 0.1f);
}

// ---------------------------------------------------------------------------------------------
// Cheer: a crowd's "aah" from noise through drifting formant bands, swelling and falling, with a
// patter of claps whose density follows the swell, and one whistle.

ClipData makeCheer(Rng& rng, float seconds) {
    Buffer out = silence(seconds);
    std::size_t n = out.size();
    constexpr float centres[] = {420.0f, 700.0f, 1100.0f, 1500.0f, 2400.0f, 3100.0f};
    constexpr float levels[] = {0.8f, 1.0f, 0.9f, 0.6f, 0.4f, 0.25f};
    Svf band[6];
    // Each band's centre drifts and its loudness babbles: both glide toward random targets
    // that change a few times a second, updated at control rate.
    float drift[6] = {}, driftTo[6] = {}, babble[6] = {}, babbleTo[6] = {}, gain[6] = {};
    constexpr float kStep = kControlStep * kDt;
    const float glide = 1.0f - std::exp(-kTwoPi * 12.0f * kStep);
    auto swell = [&](float t) {
        float fall = t < 0.7f ? 1.0f : 1.0f - (t - 0.7f) / (seconds - 0.7f);
        return smoothstep(t / 0.45f) * fall * std::sqrt(fall);
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (i % kControlStep == 0) {
            for (std::size_t b = 0; b < 6; ++b) {
                if (rng.uniform() < 6.0f * kStep) driftTo[b] = rng.bipolar();
                if (rng.uniform() < 14.0f * kStep) babbleTo[b] = rng.uniform();
                drift[b] += glide * (driftTo[b] - drift[b]);
                babble[b] += glide * (babbleTo[b] - babble[b]);
                band[b].tune(centres[b] * (1.0f + 0.15f * drift[b]), 5.0f);
                gain[b] = levels[b] * (0.3f + 1.4f * babble[b]);
            }
        }
        float x = rng.bipolar(), sum = 0.0f;
        for (std::size_t b = 0; b < 6; ++b)
            sum += gain[b] * band[b].band(x);
        out[i] = 0.9f * swell(timeAt(i)) * sum;
    }
    // Claps: three quick slaps and a short tail each.
    for (int c = 0; c < 40; ++c) {
        float t0 = rng.range(0.05f, 1.3f);
        if (rng.uniform() > swell(t0) + 0.1f) continue;
        float amp = rng.range(0.25f, 0.6f);
        std::size_t at = samplesFor(t0);
        float lo = rng.range(800.0f, 1200.0f);
        for (int slap = 0; slap < 3; ++slap)
            addNoiseBurst(out, rng, at + samplesFor(0.007f * static_cast<float>(slap)), amp,
                          0.0025f, lo, lo * 2.5f);
        addNoiseBurst(out, rng, at + samplesFor(0.021f), amp * 0.6f, 0.02f, lo, lo * 2.5f);
    }
    // One "woo" whistle from somewhere in the crowd.
    Phasor whistle;
    std::size_t w0 = samplesFor(0.35f), wn = samplesFor(0.5f);
    for (std::size_t s = 0; s < wn; ++s) {
        float u = static_cast<float>(s) / static_cast<float>(wn);
        float hz =
            1700.0f + 900.0f * std::sin(kPi * std::min(u * 1.6f, 1.0f) * 0.5f) - 300.0f * u * u;
        float env = smoothstep(u / 0.15f) * smoothstep((1.0f - u) / 0.3f);
        out[w0 + s] += 0.12f * env * sine(whistle.advance(hz));
    }
    addRoom(out, 0.25f);
    return finishOneShot(clips::kCheer, std::move(out), 0.75f, 0.005f, 0.1f);
}

// ---------------------------------------------------------------------------------------------
// Start: a soft gong that blooms under a rising whoosh, which breaks at 1.2 s into a bright
// C major (add 9) chord of struck bars and a held brass pad; it rings on to 4 s, where the menu
// fades it out.

ClipData makeStart(Rng& rng, float seconds) {
    constexpr float hit = 1.2f;
    Buffer out = silence(seconds);
    std::size_t n = out.size(), hitAt = samplesFor(hit);

    // Gong: inharmonic partials on 98 Hz; a second, swelling set (struck soft, decaying slow,
    // minus a quick copy) makes the upper partials bloom instead of starting at once.
    constexpr Partial kGong[] = {{1.0f, 1.0f, 2.5f},  {1.47f, 0.6f, 2.0f}, {2.09f, 0.5f, 1.6f},
                                 {2.56f, 0.4f, 1.3f}, {3.37f, 0.3f, 1.0f}, {4.1f, 0.2f, 0.8f}};
    strikeNote(out, 0, 98.0f, 0.35f, kGong);
    std::vector<Mode> bloom;
    for (std::size_t k = 2; k < std::size(kGong); ++k) {
        float hz = 98.0f * kGong[k].ratio;
        bloom.push_back({hz, 0.5f * kGong[k].amp, kGong[k].decay});
        bloom.push_back({hz, -0.5f * kGong[k].amp, 0.25f});
    }
    addModes(out, 0, bloom.data(), bloom.size());
    addNoiseBurst(out, rng, 0, 0.08f, 0.01f, 100.0f, 1500.0f);

    // Whoosh: noise band rising 200 Hz to 3 kHz, swelling, then cut off on the hit.
    Svf band;
    float hz = 200.0f, rise = std::pow(15.0f, 1.0f / static_cast<float>(hitAt));
    for (std::size_t i = 0; i < hitAt + samplesFor(0.06f); ++i) {
        float t = timeAt(i);
        if (i % kControlStep == 0) band.tune(hz, 1.0f);
        if (i < hitAt) hz *= rise;
        float u = std::min(t / hit, 1.0f);
        float env = u * u * std::clamp((hit + 0.06f - t) / 0.06f, 0.0f, 1.0f);
        out[i] += 0.6f * env * band.band(rng.bipolar());
    }

    // Chord: bars struck on the hit, low to high with a slight strum.
    constexpr float chord[] = {48, 60, 64, 67, 72, 74, 76, 79, 84};
    for (std::size_t k = 0; k < std::size(chord); ++k) {
        std::size_t at = hitAt + samplesFor(0.012f * static_cast<float>(k));
        strikeNote(out, at, midiHz(chord[k]), k == 0 ? 0.6f : 0.35f, kMarimba, 3.0f);
    }
    strikeNote(out, hitAt, midiHz(96.0f), 0.25f, kChimeBar, 2.0f);
    for (float note : {60.0f, 64.0f, 67.0f, 72.0f})
        addTone(out, hit,
                {.hz = midiHz(note),
                 .seconds = seconds - hit,
                 .amp = 0.22f,
                 .harmonics = 5,
                 .brightness = 0.5f,
                 .blat = 0.3f,
                 .attack = 0.03f,
                 .release = 2.2f,
                 .bendFrom = -0.3f,
                 .vibratoDepth = 0.05f,
                 .vibratoHz = 4.5f,
                 .vibratoDelay = 0.3f});
    for (std::size_t i = 0; i < n; ++i)
        out[i] = saturate(out[i] * 1.2f);
    addRoom(out, 0.3f, 0.85f, 0.3f);
    return finishOneShot(clips::kStart, std::move(out), 0.85f, 0.002f, 0.3f);
}

// ---------------------------------------------------------------------------------------------
// Music: eight bars at 100 bpm (19.2 s) in C major pentatonic. Marimba lead with a dotted-eighth
// echo, plucked bass, a soft pad swelling on each chord, kick, rim and shaker. Everything is
// written with wrap-around and the echo runs twice round the loop, so the end flows into the
// start without a seam.

constexpr float kBeat = 0.6f; // seconds (100 bpm)
constexpr float kEighth = kBeat / 2.0f;
constexpr int kBars = 8;
constexpr float kMusicSeconds = kEighth * 8.0f * kBars; // 19.2 s

struct Note {
    int at;      // in eighths from the start of the loop
    int length;  // in eighths
    float pitch; // MIDI
};

// Chords by bar: C, Am, F, G, C, Em, F, G. The melody keeps to C D E G A.
constexpr Note kMelody[] = {
    {0, 2, 76},  {2, 1, 79},  {3, 1, 81},  {4, 2, 79},  {6, 1, 76},  {7, 1, 74},  // C
    {8, 3, 72},  {11, 1, 76}, {12, 4, 69},                                        // Am
    {16, 1, 72}, {17, 1, 74}, {18, 2, 76}, {20, 2, 79}, {22, 2, 81},              // F
    {24, 3, 79}, {27, 1, 76}, {28, 4, 74},                                        // G
    {32, 2, 76}, {34, 1, 79}, {35, 1, 81}, {36, 2, 84}, {38, 1, 81}, {39, 1, 79}, // C
    {40, 2, 76}, {42, 2, 79}, {44, 1, 76}, {45, 1, 74}, {46, 2, 76},              // Em
    {48, 2, 81}, {50, 1, 79}, {51, 1, 76}, {52, 2, 74}, {54, 2, 72},              // F
    {56, 3, 74}, {59, 1, 76}, {60, 2, 74}, {62, 2, 67},                           // G
};
constexpr float kBassRoot[kBars] = {48, 45, 41, 43, 48, 40, 41, 43};
constexpr float kPad[kBars][3] = {{60, 64, 67}, {57, 60, 64}, {57, 60, 65}, {55, 59, 62},
                                  {60, 64, 67}, {55, 59, 64}, {57, 60, 65}, {55, 59, 62}};

struct BassHit {
    int at, length; // eighths within the bar
    float interval; // semitones above the bar's root
    float velocity;
};
// Root held, a soft repeat, the fifth, and a soft octave leading into the next bar.
constexpr BassHit kBassPattern[] = {
    {0, 3, 0, 1.0f}, {3, 1, 0, 0.6f}, {4, 3, 7, 0.85f}, {7, 1, 12, 0.5f}};

void addMusicKick(Buffer& out, std::size_t at, float amp) {
    Phasor ph;
    Fall pitch(70.0f, 0.025f), body(amp, 0.11f);
    std::size_t n = samplesFor(0.35f), attack = samplesFor(0.002f);
    for (std::size_t s = 0; s < n; ++s) {
        float env = std::min(1.0f, static_cast<float>(s) / static_cast<float>(attack));
        out[(at + s) % out.size()] += env * body.next() * sine(ph.advance(48.0f + pitch.next()));
    }
}

// Adds a dotted-eighth echo to the lead, which is alone in `buf` so far. Each repeat is a
// little darker (a two-tap average on the way back) and 0.35 as loud, so seven repeats (3.2 s)
// fall below -60 dB: the line is warmed with the last 3.2 s of the loop before the pass that
// writes, and the echoes of the last bar sound over the first.
void addEcho(Buffer& buf) {
    const std::size_t delay = samplesFor(kEighth * 1.5f);
    const std::size_t warm = std::min(buf.size(), delay * 7);
    Buffer line(delay, 0.0f);
    std::size_t pos = 0;
    float last = 0.0f;
    auto step = [&](float dry) {
        float y = line[pos];
        float echoed = 0.5f * (y + last);
        last = y;
        line[pos] = dry + 0.35f * echoed;
        if (++pos == delay) pos = 0;
        return echoed;
    };
    for (std::size_t i = buf.size() - warm; i < buf.size(); ++i)
        step(buf[i]);
    for (float& s : buf)
        s += 0.3f * step(s);
}

ClipData makeMusic(Rng& rng, float seconds) {
    Buffer mix = silence(seconds);
    const std::size_t length = mix.size();
    // The loop's eighths tile it exactly, so that the tempo runs on across the seam.
    const std::size_t eighth = length / (8 * static_cast<std::size_t>(kBars));
    const auto eighths = [&](int count) { return static_cast<long>(eighth) * count; };

    // Lead: marimba, humanised by up to 2 ms and a little in touch, damped 0.2 s after its
    // written length.
    for (const Note& note : kMelody) {
        long at = eighths(note.at) + static_cast<long>(rng.range(-90.0f, 90.0f));
        float velocity = rng.range(0.85f, 1.0f) * (note.at % 2 == 0 ? 1.0f : 0.85f);
        float hold = kEighth * static_cast<float>(note.length) + 0.2f;
        strikeNote(mix, at, midiHz(note.pitch), velocity, kMarimba, 1.0f,
                   {.hold = hold, .releaseDecay = 0.06f, .wrap = true});
        auto wrapped =
            static_cast<std::size_t>((at + static_cast<long>(length)) % static_cast<long>(length));
        addNoiseBurst(mix, rng, wrapped, 0.12f * velocity, 0.0015f, 300.0f, 5000.0f, true);
    }
    addEcho(mix);

    constexpr Partial kBassPluck[] = {{1.0f, 0.55f, 0.5f}, {2.0f, 0.2f, 0.2f}, {3.0f, 0.07f, 0.1f}};
    for (int bar = 0; bar < kBars; ++bar) {
        long barAt = eighths(8 * bar);
        for (const BassHit& h : kBassPattern) {
            float hold = kEighth * static_cast<float>(h.length) - 0.02f;
            strikeNote(mix, barAt + eighths(h.at), midiHz(kBassRoot[bar] + h.interval), h.velocity,
                       kBassPluck, 1.0f, {.hold = hold, .releaseDecay = 0.03f, .wrap = true});
        }
        // Pad: each chord tone swells in (a slow mode minus a quick one), with a quiet octave,
        // held for the bar and let go softly over the next chord.
        std::array<Mode, 7> pad;
        for (std::size_t k = 0; k < 3; ++k) {
            float hz = midiHz(kPad[bar][k]);
            pad[k] = {hz, 0.09f, 3.0f};
            pad[3 + k] = {hz, -0.09f, 0.25f};
        }
        pad[6] = {midiHz(kPad[bar][0]) * 2.003f, 0.03f, 2.0f};
        addModes(mix, barAt, pad.data(), pad.size(),
                 {.hold = kEighth * 8.0f, .releaseDecay = 0.15f, .wrap = true});

        // Drums: kick on 1 and 3, rim on 2 and 4, shaker on every eighth with the off-beats
        // louder, and extra off-sixteenths in the second half of the last bar leading round.
        for (int e : {0, 4})
            addMusicKick(mix, static_cast<std::size_t>(barAt + eighths(e)), 0.5f);
        for (int e : {2, 6}) {
            long at = barAt + eighths(e);
            strikeNote(mix, at, 1700.0f, 0.1f, kWood, 1.0f, {.wrap = true});
            addNoiseBurst(mix, rng, static_cast<std::size_t>(at), 0.1f, 0.01f, 1500.0f, 6000.0f,
                          true);
        }
        bool fill = bar == kBars - 1;
        for (int e = 0; e < 8; ++e) {
            auto at = static_cast<std::size_t>(barAt + eighths(e));
            float amp = (e % 2 == 1 ? 0.08f : 0.045f) * rng.range(0.8f, 1.0f);
            addNoiseBurst(mix, rng, at, amp, 0.018f, 6000.0f, 14000.0f, true);
            if (fill && e >= 4)
                addNoiseBurst(mix, rng, at + eighth / 2, 0.05f * rng.range(0.8f, 1.0f), 0.014f,
                              6000.0f, 14000.0f, true);
        }
    }

    // Under the effects: about 25 dB RMS below full scale, some 10 dB below the loudest part
    // of a splat, so the cuts stay on top while the tune plays on.
    normalise(mix, 0.3f);
    rotateToQuietStart(mix);
    return {clips::kMusic, std::move(mix)};
}

// ---------------------------------------------------------------------------------------------

uint64_t clipSeed(uint32_t seed, std::string_view name) {
    // FNV-1a of the name, then a splitmix64 finish with the seed folded in.
    uint64_t h = 1469598103934665603ULL;
    for (char c : name)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    uint64_t z = h + 0x9E3779B97F4A7C15ULL * (static_cast<uint64_t>(seed) + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Every clip but the cuts, in the order of clips::kAllButCuts: its length, and how it is made
// at that length.
struct Recipe {
    const char* name;
    float seconds;
    ClipData (*make)(Rng&, float seconds);
};
constexpr Recipe kRecipes[] = {
    {clips::kSwish[0], 0.22f,
     [](Rng& r, float s) {
         return makeSwish(r, clips::kSwish[0],
                          {.seconds = s,
                           .fromHz = 700.0f,
                           .peakHz = 4200.0f,
                           .toHz = 1800.0f,
                           .peakAt = 0.28f,
                           .q = 1.5f,
                           .whistle = 0.3f});
     }},
    {clips::kSwish[1], 0.26f,
     [](Rng& r, float s) {
         return makeSwish(r, clips::kSwish[1],
                          {.seconds = s,
                           .fromHz = 500.0f,
                           .peakHz = 3200.0f,
                           .toHz = 900.0f,
                           .peakAt = 0.35f,
                           .q = 1.2f,
                           .whistle = 0.45f});
     }},
    {clips::kSwish[2], 0.3f,
     [](Rng& r, float s) {
         return makeSwish(r, clips::kSwish[2],
                          {.seconds = s,
                           .fromHz = 900.0f,
                           .peakHz = 5200.0f,
                           .toHz = 2200.0f,
                           .peakAt = 0.22f,
                           .q = 1.8f,
                           .whistle = 0.25f,
                           .fallPower = 2.5f});
     }},
    {clips::kSwish[3], 0.34f,
     [](Rng& r, float s) {
         return makeSwish(r, clips::kSwish[3],
                          {.seconds = s,
                           .fromHz = 400.0f,
                           .peakHz = 2600.0f,
                           .toHz = 700.0f,
                           .peakAt = 0.4f,
                           .q = 1.1f,
                           .whistle = 0.5f,
                           .fallPower = 1.7f});
     }},
    {clips::kThrow, 0.3f, makeThrow},
    {clips::kBombThrow, 0.5f, makeBombThrow},
    {clips::kFuse, 1.0f, makeFuse},
    {clips::kBlast, 1.2f, makeBlast},
    {clips::kCombo, 1.1f, makeCombo},
    {clips::kComboBig, 1.4f, makeComboBig},
    {clips::kTick, 0.09f, makeTick},
    {clips::kFreezeIn, 1.0f, makeFreezeIn},
    {clips::kFreezeOut, 0.85f, makeFreezeOut},
    {clips::kFrenzy, 0.95f, makeFrenzy},
    {clips::kDoubleScore, 0.85f, makeDoubleScore},
    {clips::kGameOver, 1.55f, makeGameOver},
    {clips::kLoose, 0.4f, makeLoose},
    {clips::kBombHit, 0.4f, makeBombHit},
    {clips::kTimeUp, 1.4f, makeTimeUp},
    {clips::kCheer, 1.6f, makeCheer},
    {clips::kStart, 4.0f, makeStart},
    {clips::kMusic, kMusicSeconds, makeMusic},
};
static_assert(std::size(kRecipes) == std::size(clips::kAllButCuts));

} // namespace

std::vector<ClipData> synthesizeClips(uint32_t seed) {
    std::vector<ClipData> out;
    out.reserve(clips::kAll.size());
    for (const Recipe& r : kRecipes) {
        Rng rng(clipSeed(seed, r.name));
        out.push_back(r.make(rng, r.seconds));
    }
    for (std::size_t kind = 0; kind < std::size(clips::kCut); ++kind)
        for (int take = 0; take < clips::kCutTakes; ++take) {
            const char* name = clips::kCut[kind][take];
            Rng rng(clipSeed(seed, name));
            out.push_back(makeCut(rng, name, kCutDefs[kind], kTakePitch[take]));
        }
    return out;
}

std::vector<ClipData> clipLengths() {
    std::vector<ClipData> out;
    out.reserve(clips::kAll.size());
    for (const Recipe& r : kRecipes)
        out.push_back({r.name, {}, samplesFor(r.seconds)});
    for (std::size_t kind = 0; kind < std::size(clips::kCut); ++kind)
        for (const char* name : clips::kCut[kind])
            out.push_back({name, {}, samplesFor(kCutDefs[kind].seconds)});
    return out;
}

} // namespace mv
