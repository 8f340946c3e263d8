/*
 * Puts the world's time scale back to 1.
 */
#include "effects/lableup.h"

#include "engine/world.h"

void lableup::lableupp() {
    world().setTimeScale(1.0f);
}
