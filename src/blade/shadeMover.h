#pragma once
// On each juice stain: after 1.2 s it slides slowly down the board.

#include "engine/object.h"

class shadeMover final : public mv::Component {
  public:
    void onUpdate() override;

  private:
    mv::Routine moveWait();
};
