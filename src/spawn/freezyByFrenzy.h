#pragma once
// Throws one freeze fruit from the side 3 s after it first runs (on the frenzy banner: every
// frenzy brings a freeze fruit with it).

#include "engine/object.h"

#include <array>

class freezyByFrenzy final : public mv::Component {
  public:
    void onStart() override;

  private:
    std::array<int, 2> posInt{};
    mv::Routine doubleSpawner();
};
