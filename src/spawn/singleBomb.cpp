#include "spawn/singleBomb.h"

#include "engine/world.h"
#include "state/statics.h"

namespace {
const StaticsReset kReset(&singleBomb::resetStatics);
} // namespace

void singleBomb::onCreate() {
    if (instance) world().destroy(&gameObject());
}

void singleBomb::onStart() {
    instance = this;
}
