#pragma once
// The one shared player of one-shot sound effects. Everyone else plays an effect through the
// static soundFX, handing over a clip of their own.

#include "engine/audio.h"
#include "engine/object.h"

class soundManager final : public mv::Component {
  public:
    // The player that ran most recently; empty until one has run.
    static inline mv::Ref<soundManager> instance;
    static void resetStatics() { instance.reset(); }

    // Plays `clip` once through `instance` at volume 1 with music on, 0 with it off. Does
    // nothing while no soundManager has run in the current scene.
    static void soundFX(const mv::AudioClip* clip);

    void onStart() override;

  private:
    mv::Ref<mv::AudioSource> src;
    void playSound(const mv::AudioClip* clip, mv::AudioSource* source);
};
