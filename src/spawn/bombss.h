#pragma once
// Single-instance guard (see SingleInstance.h).

#include "spawn/SingleInstance.h"

class bombss final : public SingleInstance<bombss> {
  public:
    // Out of line, with the statics' registration: making a guard links its .cpp.
    bombss();
    // This guard's reference goes by the name `bss`.
    static inline mv::Ref<bombss>& bss = instance;
};
