#pragma once

#include "engine/audio_backend.h"

#include <memory>
#include <vector>

namespace mv {

// What a recording backend heard: the whole mix as the device would play it, through the same
// panning, headroom and limiter. Interleaved stereo (left, right) at kSampleRate, from realtime
// 0 to the last update().
struct RenderedMix {
    std::vector<float> stereo;
    std::size_t frames() const { return stereo.size() / 2; }
};

// No device: keeps a list of every play() with its time and volume (headless runs, tests).
// Voices run on the realtime clock given to update(): a one-shot ends once it has played (not
// paused) for its clip's length. Given a RenderedMix, it also mixes every voice into it as the
// clock runs (slower; for measuring the mix).
std::unique_ptr<AudioBackend> makeRecordingAudio(std::shared_ptr<RenderedMix> renderInto = {});

} // namespace mv
