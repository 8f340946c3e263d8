#pragma once
// On each cut piece of a fruit. The first piece created after a cut scores it: the point goes
// to the mode's live score (or the running double-score total), the score is reported to the
// mode's leaderboard and achievements unlock at their thresholds. Then the piece hangs still
// for a tenth of a second and flies off to its side.
//
// From its first frame the piece shows the cut: its picture (the half's mesh) turns so that
// the cut runs along the blade's stroke, stands off it by a gap and tilts its flesh towards the
// player. Only the picture moves: the body, and so the flight, is where the fruit was split.

#include "engine/audio.h"
#include "engine/object.h"
#include "engine/physics.h"

class sliceManager final : public mv::Component {
  public:
    // The level its piece's cut sounds at with the music switch on (0..1).
    float soundLevel = 1.0f;
    // Half the gap between the two halves, and the tilt of their flesh towards the player.
    static constexpr float kGap = 0.2f;  // world units per unit of the fruit's size
    static constexpr float kTilt = 0.3f; // radians

    void onCreate() override;
    void onStart() override;

  private:
    mv::Ref<mv::RigidBody> rb;
    float forceValue = 0.0f;
    float torqueValue = 0.0f;
    int scn = -1;
    mv::Ref<mv::AudioSource> aSource;

    mv::Routine sliceWait();
    void layOpen();
};
