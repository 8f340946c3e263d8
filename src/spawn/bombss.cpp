#include "spawn/bombss.h"

#include "engine/world.h"

void bombss::onCreate() {
    if (bss) world().destroy(&gameObject());
}

void bombss::onStart() {
    bss = this;
}
