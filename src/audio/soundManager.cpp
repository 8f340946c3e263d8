#include "audio/soundManager.h"

#include "state/globalValue.h"
#include "state/statics.h"

namespace {
const StaticsReset kReset(&soundManager::resetStatics);
} // namespace

void soundManager::soundFX(const mv::AudioClip* clip) {
    soundManager* player = instance.get();
    if (!player || !player->src) return;
    player->playSound(clip, player->src.get());
}

void soundManager::onStart() {
    instance = this;
    src = gameObject().addComponent<mv::AudioSource>();
}

void soundManager::playSound(const mv::AudioClip* clip, mv::AudioSource* source) {
    source->playOnAwake = false;
    // The volume is taken now: an effect plays to its end at the volume it started with.
    source->playOneShot(clip, globalValue::isMusic ? 1.0f : 0.0f);
}
