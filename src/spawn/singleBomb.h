#pragma once
// Single-instance guard (see SingleInstance.h).

#include "spawn/SingleInstance.h"

class singleBomb final : public SingleInstance<singleBomb> {
  public:
    // Out of line, with the statics' registration: making a guard links its .cpp.
    singleBomb();
};
