#include "blade/shadeMover.h"

#include "engine/world.h"

// One routine a frame, each moving the stain once 1.2 s later: from then on it slides at half
// a unit per second of game time (and stands while paused).
void shadeMover::onUpdate() {
    startRoutine(moveWait());
}

mv::Routine shadeMover::moveWait() {
    co_await mv::realtimeSeconds(1.2);
    transform().translate({0.0f, -world().deltaTime() / 2.0f, 0.0f});
}
