#pragma once

#include "engine/audio_backend.h"

#include <memory>

namespace mv {

// SDL2_mixer on the default device. When no device opens, prints one warning to stderr and
// returns a backend whose available() is false and whose calls do nothing. One at a time: the
// mixer's channels belong to the process. The sound libraries' own messages are dropped, or
// printed prefixed "audio: ALSA: " when `verbose`.
std::unique_ptr<AudioBackend> makeMixerAudio(bool verbose = false);

} // namespace mv
