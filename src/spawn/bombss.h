#pragma once
// Single-instance guard: a second live copy removes itself at the end of the frame it was
// created in.

#include "engine/object.h"

class bombss final : public mv::Component {
  public:
    static inline mv::Ref<bombss> bss;
    static void resetStatics() { bss.reset(); }

    void onCreate() override;
    void onStart() override;
};
