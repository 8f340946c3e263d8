// Must not compile as part of the engine: the engine knows nothing of this game, not even its
// modes.
#include "state/modes.h"

int probe() {
    return modesBegin()->scene;
}
