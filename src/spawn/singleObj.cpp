#include "spawn/singleObj.h"

#include "engine/world.h"
#include "state/statics.h"

namespace {
const StaticsReset kReset(&singleObj::resetStatics);
} // namespace

void singleObj::onCreate() {
    if (instance) world().destroy(&gameObject());
}

void singleObj::onStart() {
    instance = this;
}
