#pragma once

#include "engine/audio_backend.h"

#include <memory>

namespace mv {

// No device: keeps a list of every play() with its time and volume (headless runs, tests).
// Voices run on the realtime clock given to update(): a one-shot ends once it has played (not
// paused) for its clip's length.
std::unique_ptr<AudioBackend> makeRecordingAudio();

} // namespace mv
