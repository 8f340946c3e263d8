#include "spawn/singleBomb.h"

#include "platform/world.h"

void singleBomb::onCreate() {
    if (instance) world().destroy(&gameObject());
}

void singleBomb::onStart() { instance = this; }
