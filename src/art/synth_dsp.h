#pragma once
// Small signal-processing parts the sound synthesiser builds its clips from. Private to
// synth.cpp. Everything runs at kSampleRate on mono float buffers; frequencies are in Hz,
// times in seconds. No part reads a clock or a global generator, so a clip depends only on its
// seed.

#include "engine/audio_backend.h"
#include "engine/random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace mv::synth {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kDt = 1.0f / kSampleRate;

inline std::size_t samplesFor(float seconds) {
    return static_cast<std::size_t>(std::lround(seconds * kSampleRate));
}

// Equal-tempered pitch of a MIDI note (69 = A4 = 440 Hz).
inline float midiHz(float note) {
    return 440.0f * std::exp2((note - 69.0f) / 12.0f);
}

// Per-sample multiplier that shrinks an amplitude by 1/e every `seconds`.
inline float decayPerSample(float seconds) {
    return std::exp(-kDt / seconds);
}

// The synthesiser's draws, on the engine's generator (PCG32: the same on every platform, which
// std distributions are not). A clip's generator starts where it always has, on PCG32's default
// stream, so that a seed keeps giving the same samples.
class Rng {
  public:
    explicit Rng(uint64_t seed) : random_(Random::fromState(seed * 2 + 1, kStream)) { next(); }
    uint32_t next() { return random_.next(); }
    float uniform() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); } // [0,1)
    float bipolar() { return uniform() * 2.0f - 1.0f; }                                // [-1,1)
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return static_cast<int>(uniform() * static_cast<float>(n)); }

  private:
    static constexpr uint64_t kStream = 1442695040888963407ULL;
    Random random_;
};

// sin(2π·phase) from a table, phase in cycles (any value; only the fraction counts).
inline float sine(float phase) {
    constexpr int kSize = 2048;
    static const std::array<float, kSize + 1> table = [] {
        std::array<float, kSize + 1> t{};
        for (int i = 0; i <= kSize; ++i)
            t[static_cast<std::size_t>(i)] =
                static_cast<float>(std::sin(2.0 * std::numbers::pi * i / kSize));
        return t;
    }();
    // Integer truncation instead of std::floor: without SSE4.1 floor is a library call, and
    // this runs for every oscillator sample.
    auto whole = static_cast<int>(phase);
    float frac = phase - static_cast<float>(whole);
    if (frac < 0.0f) frac += 1.0f;
    if (frac >= 1.0f) frac = 0.0f; // a tiny negative fraction rounds up to exactly 1
    float x = frac * kSize;
    auto i = static_cast<int>(x);
    float f = x - static_cast<float>(i);
    auto u = static_cast<std::size_t>(i);
    return table[u] + (table[u + 1] - table[u]) * f;
}

// Phase accumulator for oscillators whose pitch moves. Phase in cycles, wrapped to [0,1).
struct Phasor {
    float phase = 0.0f;
    float advance(float hz) { // hz in 0..kSampleRate
        float p = phase;
        phase += hz * kDt;
        if (phase >= 1.0f) phase -= 1.0f;
        return p;
    }
};

// Band-limited sawtooth (polyBLEP), -1..1, for buzzes that should sound harsh but not alias.
struct SawOsc {
    Phasor ph;
    float next(float hz) {
        float dt = hz * kDt;
        float t = ph.advance(hz);
        float y = 2.0f * t - 1.0f;
        if (t < dt) {
            float x = t / dt;
            y -= x + x - x * x - 1.0f;
        } else if (t > 1.0f - dt) {
            float x = (t - 1.0f) / dt;
            y -= x * x + x + x + 1.0f;
        }
        return y;
    }
};

// Zavalishin/Cytomic state-variable filter: stable under fast sweeps, which the swishes need.
struct Svf {
    struct Out {
        float low, band, high;
    };
    float g = 0.0f, k = 1.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float ic1 = 0.0f, ic2 = 0.0f;

    void tune(float hz, float q) {
        hz = std::clamp(hz, 10.0f, 0.45f * kSampleRate);
        g = std::tan(kPi * hz * kDt);
        k = 1.0f / q;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    Out process(float x) {
        float v3 = x - ic2;
        float v1 = a1 * ic1 + a2 * v3;
        float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        return {v2, v1, x - k * v1 - v2};
    }
    // Band-pass normalised to unity gain at the centre.
    float band(float x) { return process(x).band * k; }
};

// One-pole smoothing low-pass; high() gives the complementary high-pass.
struct OnePole {
    float a = 1.0f, y = 0.0f;
    void tune(float hz) { a = 1.0f - std::exp(-kTwoPi * hz * kDt); }
    float low(float x) { return y += a * (x - y); }
    float high(float x) { return x - low(x); }
};

// One damped sine: A·e^(-t/decay)·sin(2πf·t).
struct Mode {
    float hz;
    float amp;
    float decay; // seconds to fall by 1/e
};

struct ModeOptions {
    float hold = 1e9f;          // seconds after the start at which every mode is damped ...
    float releaseDecay = 0.05f; // ... to this decay (a note-off)
    float maxSeconds = 8.0f;
    bool wrap = false; // indices wrap round the buffer: a loop's tails ring into its start
};

namespace detail {
// Four floats in one SSE register (GCC/Clang vector extension).
using F4 = float __attribute__((vector_size(16)));

// A damped sine x[n] = A·r^n·sin(wn) also obeys x[n+4] = 2r⁴cos(4w)·x[n] - r⁸·x[n-4], so its
// samples split into four interleaved recurrences that do not depend on each other: one vector
// step makes four samples. Running several modes side by side hides each step's latency.
struct Chains {
    F4 c4{}, r8{};
    F4 y0{}, y1{}; // x[k..k+3] and x[k+4..k+7]
};

// Seeds the chains of one mode from its closed form at sample `from` of the mode, where its
// amplitude is `ampAt` and it decays by `r` per sample from there on.
inline Chains seedChains(double w, double ampAt, double r, std::size_t from) {
    Chains ch;
    double r4 = r * r * r * r;
    auto c4 = static_cast<float>(2.0 * r4 * std::cos(4.0 * w));
    auto r8 = static_cast<float>(r4 * r4);
    ch.c4 = F4{c4, c4, c4, c4};
    ch.r8 = F4{r8, r8, r8, r8};
    double a = ampAt;
    for (int c = 0; c < 8; ++c) {
        auto x = static_cast<float>(a * std::sin(w * static_cast<double>(from + c)));
        if (c < 4)
            ch.y0[c] = x;
        else
            ch.y1[c - 4] = x;
        a *= r;
    }
    return ch;
}

// Adds `len` samples of M modes into `dst` (contiguous) and leaves the chains where they
// stopped; `len` is a whole number of steps of four except on a mode's last piece.
template <std::size_t M> void runChains(float* dst, std::size_t len, Chains* chains) {
    F4 y0[M], y1[M], c4[M], r8[M];
    for (std::size_t j = 0; j < M; ++j) {
        y0[j] = chains[j].y0;
        y1[j] = chains[j].y1;
        c4[j] = chains[j].c4;
        r8[j] = chains[j].r8;
    }
    for (std::size_t k = 0; k < len; k += 4) {
        F4 acc{};
        for (std::size_t j = 0; j < M; ++j) {
            acc += y0[j];
            F4 y2 = c4[j] * y1[j] - r8[j] * y0[j];
            y0[j] = y1[j];
            y1[j] = y2;
        }
        if (k + 4 <= len) {
            F4 d;
            std::memcpy(&d, dst + k, sizeof d);
            d += acc;
            std::memcpy(dst + k, &d, sizeof d);
        } else {
            for (std::size_t c = 0; k + c < len; ++c)
                dst[k + c] += acc[c];
        }
    }
    for (std::size_t j = 0; j < M; ++j) {
        chains[j].y0 = y0[j];
        chains[j].y1 = y1[j];
    }
}

// Adds `len` samples from index `i`, wrapping at the end of `out`. Whole steps run straight
// into the buffer; a step that straddles the end goes through a scratch block so the chains
// stay in phase.
template <std::size_t M>
void runModes(std::vector<float>& out, std::size_t i, std::size_t len, Chains* chains) {
    while (len > 0) {
        std::size_t piece = std::min(len, out.size() - i);
        std::size_t whole = piece / 4 * 4;
        runChains<M>(out.data() + i, whole, chains);
        i += whole;
        len -= whole;
        if (whole < piece) {
            std::array<float, 4> block{};
            runChains<M>(block.data(), 4, chains);
            for (std::size_t c = 0; c < 4 && len > 0; ++c, --len) {
                out[i] += block[c];
                if (++i == out.size()) i = 0;
            }
        }
        if (i == out.size()) i = 0;
    }
}

inline void runModes(std::vector<float>& out, std::size_t i, std::size_t len, Chains* ch,
                     std::size_t m) {
    switch (m) {
    case 1:
        runModes<1>(out, i, len, ch);
        break;
    case 2:
        runModes<2>(out, i, len, ch);
        break;
    case 3:
        runModes<3>(out, i, len, ch);
        break;
    default:
        runModes<4>(out, i, len, ch);
        break;
    }
}
} // namespace detail

// Adds damped sines that start together at sample `start` (negative or past the end only with
// `wrap`); each stops once it is below -60 dB. Up to four modes are rendered in one pass (more
// spill out of registers). The
// modal building block of every struck sound: marimba, bells, woodblock, gong, plucked bass.
inline void addModes(std::vector<float>& out, long start, const Mode* modes, std::size_t count,
                     const ModeOptions& opt = {}) {
    constexpr std::size_t kGroup = 4;
    constexpr float kTail = 6.9f; // e^-6.9 = 1e-3
    if (out.empty()) return;
    auto size = static_cast<long>(out.size());
    long at = opt.wrap ? ((start % size) + size) % size : start;
    if (at < 0 || at >= size) return;
    std::size_t room =
        opt.wrap ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(size - at);
    std::size_t hold = samplesFor(std::min(opt.hold, opt.maxSeconds));
    double rr = std::exp(-1.0 / (static_cast<double>(opt.releaseDecay) * kSampleRate));
    // Longest first, so each group of kGroup runs about as long as its members need.
    std::vector<std::pair<std::size_t, std::size_t>> order; // (samples, index)
    order.reserve(count);
    for (std::size_t j = 0; j < count; ++j) {
        const Mode& mode = modes[j];
        if (mode.hz >= 0.48f * kSampleRate || mode.amp == 0.0f) continue;
        float seconds = std::min(mode.decay * kTail, opt.hold + opt.releaseDecay * kTail);
        order.emplace_back(samplesFor(std::min(seconds, opt.maxSeconds)), j);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t first = 0; first < order.size(); first += kGroup) {
        std::array<detail::Chains, kGroup> held, released;
        std::size_t m = std::min(kGroup, order.size() - first);
        std::size_t n = order[first].first;
        for (std::size_t g = 0; g < m; ++g) {
            const Mode& mode = modes[order[first + g].second];
            double w = 2.0 * std::numbers::pi * mode.hz / kSampleRate;
            double r = std::exp(-1.0 / (static_cast<double>(mode.decay) * kSampleRate));
            held[g] = detail::seedChains(w, mode.amp, r, 0);
            released[g] =
                detail::seedChains(w, mode.amp * std::pow(r, static_cast<double>(hold)), rr, hold);
        }
        n = std::min(n, room);
        auto i = static_cast<std::size_t>(at);
        std::size_t before = std::min(n, hold);
        detail::runModes(out, i, before, held.data(), m);
        if (n > before)
            detail::runModes(out, (i + before) % out.size(), n - before, released.data(), m);
    }
}

inline void addMode(std::vector<float>& out, std::size_t start, float hz, float amp, float decay,
                    const ModeOptions& opt = {}) {
    Mode mode{hz, amp, decay};
    addModes(out, static_cast<long>(start), &mode, 1, opt);
}

// Exponential fall by multiplication: value() starts at `from` and shrinks by 1/e every
// `seconds`; cheaper than std::exp in per-sample loops.
struct Fall {
    float v, k;
    Fall(float from, float seconds) : v(from), k(decayPerSample(seconds)) {}
    float next() {
        float r = v;
        v *= k;
        return r;
    }
};

// Schroeder/Moorer room: four damped combs into two all-passes. Gives struck and sung sounds a
// small space to ring in. The combs' damping is a two-tap average of the line rather than a
// one-pole filter, so no sample waits on the one before it.
class Room {
  public:
    explicit Room(float size = 0.8f, float damp = 0.35f) : feedback_(size), damp_(damp) {
        constexpr std::array<std::size_t, 6> lengths = {1116, 1188, 1277, 1356, 556, 441};
        for (std::size_t i = 0; i < kLines; ++i)
            line_[i].assign(lengths[i], 0.0f);
    }
    // buf[i] += wet * reverb(buf[i]), in runs between the points where a line wraps so the
    // inner loop needs no index checks.
    void addTo(float* buf, std::size_t n, float wet) {
        while (n > 0) {
            std::size_t run = n;
            for (std::size_t l = 0; l < kLines; ++l)
                run = std::min(run, line_[l].size() - pos_[l]);
            std::array<float*, kLines> p;
            for (std::size_t l = 0; l < kLines; ++l)
                p[l] = line_[l].data() + pos_[l];
            for (std::size_t k = 0; k < run; ++k) {
                float x = buf[k], sum = 0.0f;
                for (std::size_t c = 0; c < 4; ++c) {
                    float y = p[c][k];
                    float damped = y * (1.0f - damp_) + last_[c] * damp_;
                    last_[c] = y;
                    p[c][k] = x + damped * feedback_;
                    sum += y;
                }
                float y = sum * 0.25f;
                for (std::size_t a = 4; a < kLines; ++a) {
                    float b = p[a][k];
                    p[a][k] = y + b * 0.5f;
                    y = b - y;
                }
                buf[k] = x + wet * y;
            }
            for (std::size_t l = 0; l < kLines; ++l) {
                pos_[l] += run;
                if (pos_[l] == line_[l].size()) pos_[l] = 0;
            }
            buf += run;
            n -= run;
        }
    }

  private:
    static constexpr std::size_t kLines = 6; // four combs, then two all-passes
    float feedback_, damp_;
    std::array<std::vector<float>, kLines> line_;
    std::array<std::size_t, kLines> pos_{};
    std::array<float, 4> last_{};
};

// Adds `wet` of a room's reverb to a one-shot clip (the tail past the end is cut by the fade).
inline void addRoom(std::vector<float>& buf, float wet, float size = 0.8f, float damp = 0.35f) {
    Room room(size, damp);
    room.addTo(buf.data(), buf.size(), wet);
}

// Smooth saturation (Padé tanh), for grit without hard edges.
inline float saturate(float x) {
    x = std::clamp(x, -3.0f, 3.0f);
    return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}

// Smooth 0→1 step over [0,1].
inline float smoothstep(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

// Attack/decay envelope: linear rise over `attack`, then exponential fall with time constant
// `decay`.
inline float strike(float t, float attack, float decay) {
    if (t < 0.0f) return 0.0f;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Scales the clip so its largest magnitude is `peak`.
inline void normalise(std::vector<float>& buf, float peak) {
    float m = 0.0f;
    for (float s : buf)
        m = std::max(m, std::abs(s));
    if (m <= 0.0f) return;
    float g = peak / m;
    for (float& s : buf)
        s *= g;
}

// Raised-cosine fades at both ends so a one-shot starts and stops without a click.
inline void fadeEnds(std::vector<float>& buf, float inSeconds, float outSeconds) {
    std::size_t n = buf.size();
    std::size_t in = std::min(samplesFor(inSeconds), n), out = std::min(samplesFor(outSeconds), n);
    for (std::size_t i = 0; i < in; ++i)
        buf[i] *= 0.5f - 0.5f * std::cos(kPi * static_cast<float>(i) / static_cast<float>(in));
    for (std::size_t i = 0; i < out; ++i)
        buf[n - 1 - i] *=
            0.5f - 0.5f * std::cos(kPi * static_cast<float>(i) / static_cast<float>(out));
}

// Removes the mean, so long noise-made clips sit on zero.
inline void removeDc(std::vector<float>& buf) {
    if (buf.empty()) return;
    double sum = 0.0;
    for (float s : buf)
        sum += s;
    auto mean = static_cast<float>(sum / static_cast<double>(buf.size()));
    for (float& s : buf)
        s -= mean;
}

} // namespace mv::synth
