/*
 * Runs two separate timers from the start of the scene: one switches the fade off after three
 * seconds, the other switches play on at six.
 */
#include "screens/SceneStarter.h"

#include "engine/render.h"
#include "engine/world.h"

void SceneStarter::onStart() {
    // Must stay later than the 6.0 s wait in starter, which belongs to this object.
    world().destroy(&gameObject(), 6.5);
    fadeInOut();
    startRoutine(starter());
}

void SceneStarter::fadeInOut() {
    mv::setAnimatorEnabled(fadeIn.get(), true);
    startRoutine(fadeOutWait());
}

mv::Routine SceneStarter::fadeOutWait() {
    co_await mv::seconds(3.0);
    mv::setAnimatorEnabled(fadeIn.get(), false);
}

mv::Routine SceneStarter::starter() {
    co_await mv::seconds(6.0);
    if (fruitSpawn) fruitSpawn->setActive(true);
    if (controllr) controllr->setActive(true);
    if (world().activeScene() != 1 && timeControl) timeControl->setActive(true);
}
