#pragma once

#include "engine/audio_backend.h"

#include <cstdint>
#include <vector>

namespace mv {

// Every clip the game uses, synthesised. Names are listed in sound_bank.h.
std::vector<ClipData> synthesizeClips(uint32_t seed = 1);
// The same clips in the same order, each with its name and length but no samples (any seed's
// lengths): what an output that never sounds them needs, without the synthesis.
std::vector<ClipData> clipLengths();

} // namespace mv
