#pragma once
// Single-instance guard (see SingleInstance.h).

#include "spawn/SingleInstance.h"

class singleObj final : public SingleInstance<singleObj> {
  public:
    // Out of line, with the statics' registration: making a guard links its .cpp.
    singleObj();
};
