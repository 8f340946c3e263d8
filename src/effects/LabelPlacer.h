#pragma once
// Keeps a combo label ("Good Job!", "Perfect!") clear of the HUD: when it first runs it moves
// its object down out of the band the HUD holds at the top of the window, far enough that its
// rise ends below that band, and in from the side edges so that its text stays on screen.

#include "engine/object.h"

class LabelPlacer final : public mv::Component {
  public:
    // From the object to the top of its text at the end of the rise that still shows (world
    // units): the text stands 0.6 above, is about 1 high, and climbs about a unit as it fades.
    float rise = 1.6f;
    float halfWidth = 2.0f; // half the label's width, world units
    float hudBand = 230.0f; // canvas units at the top of the window that the HUD holds

    void onStart() override;
};
