#include "screens/SceneStarter.h"

#include "platform/render.h"
#include "platform/world.h"

void SceneStarter::onStart() {
    world().destroy(&gameObject(), 6.5);
    fadeInOut();
    startRoutine(starter());
}

void SceneStarter::fadeInOut() {
    if (fadeIn)
        if (auto* anim = fadeIn->getComponent<mv::Animator>()) anim->setEnabled(true);
    startRoutine(fadeOutWait());
}

mv::Routine SceneStarter::fadeOutWait() {
    co_await mv::seconds(3.0);
    if (fadeIn)
        if (auto* anim = fadeIn->getComponent<mv::Animator>()) anim->setEnabled(false);
}

mv::Routine SceneStarter::starter() {
    co_await mv::seconds(6.0);
    if (fruitSpawn) fruitSpawn->setActive(true);
    if (controllr) controllr->setActive(true);
    if (world().activeScene() != 1 && timeControl) timeControl->setActive(true);
}
