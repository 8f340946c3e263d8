/*
 * Sets the volume of its object's AudioSource each frame, choosing a fade-out or a rise by the
 * object's name.
 */
#include "audio/clipManager.h"

#include "engine/world.h"
#include "state/globalValue.h"
#include "state/names.h"

#include <algorithm>

void clipManager::onStart() {
    aSource = gameObject().getComponent<mv::AudioSource>();
    if (aSource && aSource->clip()) Decreaser = aSource->clip()->length;
}

void clipManager::onUpdate() {
    if (!aSource) return;
    const std::string_view name = gameObject().name;
    float dt = world().smoothDeltaTime();
    if (name == names::kStartSound) {
        // Returning here also pauses the countdown, so the sound's fade picks up where it stopped.
        if (!globalValue::isMusic) {
            aSource->setVolume(0.0f);
            return;
        }
        // Volumes above 1 act as 1: full volume until the last second, then a linear fade.
        Decreaser -= dt;
        aSource->setVolume(Decreaser);
    } else if (name == names::kBGPlay) {
        if (!globalValue::isMusic) {
            aSource->setVolume(0.0f);
            return;
        }
        // From 0, the cap of 0.5 is reached after about 3.3 seconds with music on.
        Increaser = std::clamp(Increaser + 0.15f * dt, 0.0f, 0.5f);
        aSource->setVolume(Increaser);
    }
}
