#pragma once
// On each cut piece of a fruit. The first piece created after a cut scores it: the point goes
// to the mode's live score (or the running double-score total), the score is reported to the
// mode's leaderboard and achievements unlock at their thresholds. Then the piece hangs still
// for a tenth of a second and flies off to its side.

#include "engine/audio.h"
#include "engine/object.h"
#include "engine/physics.h"

class sliceManager final : public mv::Component {
  public:
    // The level its piece's cut sounds at with the music switch on (0..1).
    float soundLevel = 1.0f;

    void onCreate() override;
    void onStart() override;

  private:
    mv::Ref<mv::RigidBody> rb;
    float forceValue = 0.0f;
    float torqueValue = 0.0f;
    int scn = -1;
    mv::Ref<mv::AudioSource> aSource;

    mv::Routine sliceWait();
};
