/*
 * Looks up the AudioSource once at start; without one, updates do nothing.
 */
#include "audio/musicManager.h"

#include "state/globalValue.h"

void musicManager::onStart() {
    aSource = gameObject().getComponent<mv::AudioSource>();
}

void musicManager::onUpdate() {
    if (aSource) aSource->setVolume(globalValue::isMusic ? 1.0f : 0.0f);
}
