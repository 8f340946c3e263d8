#include "engine/audio_mix.h"

#include "engine/audio_backend.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mv {

PanGains panGains(float pan) {
    pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    // Centre is -3 dB in each speaker, so a sound keeps its loudness as it moves across.
    float angle = (pan + 1.0f) * 0.25f * std::numbers::pi_v<float>;
    return {std::cos(angle) * kVoiceGain, std::sin(angle) * kVoiceGain};
}

float panForScreenX(float x, int width) {
    if (width <= 0 || std::isnan(x)) return 0.0f;
    float across = 2.0f * x / static_cast<float>(width) - 1.0f;
    return std::clamp(across, -1.0f, 1.0f) * kPanWidth;
}

MasterLimiter::MasterLimiter()
    // The gain falls within the look-ahead (five time constants) and recovers over about
    // 150 ms, slow enough not to pump on a drum hit.
    : attack_(std::exp(-5.0f / static_cast<float>(kLookahead))),
      release_(std::exp(-1.0f / (0.15f * kSampleRate))) {
    need_.fill(1.0f);
}

void MasterLimiter::process(float* stereo, std::size_t frames) {
    for (std::size_t f = 0; f < frames; ++f) {
        float l = stereo[2 * f], r = stereo[2 * f + 1];
        float peak = std::max(std::abs(l), std::abs(r));
        float need = peak > kLimiterCeiling ? kLimiterCeiling / peak : 1.0f;
        if (std::isnan(need)) need = 0.0f;
        // The lowest gain needed by any frame in the delay line, the one leaving it now and the
        // one entering included.
        float target = std::min(need, *std::min_element(need_.begin(), need_.end()));
        float outL = delay_[2 * at_], outR = delay_[2 * at_ + 1];
        delay_[2 * at_] = std::isnan(l) ? 0.0f : l;
        delay_[2 * at_ + 1] = std::isnan(r) ? 0.0f : r;
        need_[at_] = need;
        at_ = (at_ + 1) % kLookahead;
        float coef = target < gain_ ? attack_ : release_;
        gain_ = target + (gain_ - target) * coef;
        gain_ = std::min(gain_, 1.0f);
        // What the smoothed fall has not quite reached is held at the ceiling.
        stereo[2 * f] = std::clamp(outL * gain_, -kLimiterCeiling, kLimiterCeiling);
        stereo[2 * f + 1] = std::clamp(outR * gain_, -kLimiterCeiling, kLimiterCeiling);
    }
}

} // namespace mv
