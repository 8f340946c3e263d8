#pragma once
// Shapes the volume of the menu's start sound ("startSound": full, then a fade over its last
// second) and background music ("BGPlay": a slow rise to half volume).

#include "engine/audio.h"
#include "engine/object.h"

class clipManager final : public mv::Component {
  public:
    float Decreaser = 0.0f; // start sound: seconds of its clip left
    float Increaser = 0.0f; // music: volume reached so far, at most 0.5

    void onStart() override;
    void onUpdate() override;

  private:
    mv::Ref<mv::AudioSource> aSource;
};
