#include "spawn/singleObj.h"

#include "engine/world.h"

void singleObj::onCreate() {
    if (instance) world().destroy(&gameObject());
}

void singleObj::onStart() {
    instance = this;
}
