#pragma once
// Sets the game clock back to normal speed when called (for a control or an animation that
// ends a slow-down). Nothing in the code calls it.

#include "engine/object.h"

class lableup final : public mv::Component {
  public:
    void lableupp();
};
