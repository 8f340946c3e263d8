#include "spawn/singleBomb.h"

#include "engine/world.h"

void singleBomb::onCreate() {
    if (instance) world().destroy(&gameObject());
}

void singleBomb::onStart() {
    instance = this;
}
