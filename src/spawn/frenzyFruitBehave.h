#pragma once
// On every fruit of the frenzy stream: known by its name equalling its tag, on the cuttable
// layer, and cut once (`onTimeBool`). Its launcher gives it its throw.

#include "engine/object.h"

class frenzyFruitBehave final : public mv::Component {
  public:
    bool onTimeBool = true; // not cut yet

    void onCreate() override;
};
