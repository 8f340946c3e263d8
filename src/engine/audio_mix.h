#pragma once
// The master bus every sound output ends in: voices are panned into stereo, summed at the
// bus gain, and a look-ahead peak limiter keeps the sum below full scale however many sounds
// pile up. The device backend and the recording backend share it, so what a test renders is
// what the player hears.

#include <array>
#include <cstddef>

namespace mv {

// Each voice enters the bus at this gain (about +1.6 dB). A game's mix then sits near
// -16 LUFS integrated, as loud as players expect a game to be; the clips keep their own
// balance (the music well under the cuts), and the peaks of a pile-up are the limiter's.
constexpr float kVoiceGain = 1.2f;
// The limiter's ceiling: -1 dBFS, leaving room for the device's own conversion.
constexpr float kLimiterCeiling = 0.891f;
// How much of the stereo field the screen covers: the screen's edges pan this far, not hard
// into one speaker.
constexpr float kPanWidth = 0.7f;

struct PanGains {
    float left = 1.0f, right = 1.0f;
};
// Constant-power gains for pan -1 (left) .. 0 (centre) .. 1 (right), bus gain included.
PanGains panGains(float pan);

// Pan (-1..1) for a sound made at screen x (pixels) on a screen `width` pixels wide.
float panForScreenX(float x, int width);

class MasterLimiter {
  public:
    MasterLimiter();
    // Limits interleaved stereo frames in place. Output is delayed by kLookahead frames.
    void process(float* stereo, std::size_t frames);
    // The gain it applies now (1 when idle); for tests.
    float gain() const { return gain_; }

    static constexpr std::size_t kLookahead = 64; // about 1.5 ms at 44.1 kHz

  private:
    std::array<float, 2 * kLookahead> delay_{}; // interleaved
    std::array<float, kLookahead> need_{};      // gain each delayed frame needs
    std::size_t at_ = 0;
    float gain_ = 1.0f;
    float attack_, release_;
};

} // namespace mv
