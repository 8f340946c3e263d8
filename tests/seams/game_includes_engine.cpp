// The control for the failing probes: a game source that uses the engine and the art compiles.
#include "art/sound_bank.h"
#include "engine/world.h"

int probe() {
    return mv::clips::kSwish[0][0];
}
