#pragma once

#include "engine/audio_backend.h"

#include <memory>

namespace mv {

// SDL2_mixer on the default device. When no device opens, prints one warning to stderr and
// returns a backend whose available() is false and whose calls do nothing. One at a time: the
// mixer's channels belong to the process.
std::unique_ptr<AudioBackend> makeMixerAudio();

} // namespace mv
