#pragma once

#include "engine/audio_backend.h"

#include <cstdint>
#include <vector>

namespace mv {

// Every clip the game uses, synthesised. Names are listed in sound_bank.h.
std::vector<ClipData> synthesizeClips(uint32_t seed = 1);

} // namespace mv
