#include "spawn/bombss.h"

#include "engine/world.h"
#include "state/statics.h"

namespace {
const StaticsReset kReset(&bombss::resetStatics);
} // namespace

void bombss::onCreate() {
    if (bss) world().destroy(&gameObject());
}

void bombss::onStart() {
    bss = this;
}
