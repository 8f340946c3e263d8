#pragma once
// Makes the sound of its own object follow the music switch, every frame.

#include "engine/audio.h"
#include "engine/object.h"

class musicManager final : public mv::Component {
  public:
    void onStart() override;
    void onUpdate() override;

  private:
    mv::Ref<mv::AudioSource> aSource;
};
