// Must not compile as part of the game's floor: the modes, flags and names sit below every
// component, and know none of them.
#include "spawn/fruitSpawner.h"

int probe() {
    return static_cast<int>(sizeof(fruitSpawner));
}
