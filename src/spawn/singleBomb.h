#pragma once
// Single-instance guard: a second live copy removes itself at the end of the frame it was
// created in.

#include "engine/object.h"

class singleBomb final : public mv::Component {
  public:
    static inline mv::Ref<singleBomb> instance;
    static void resetStatics() { instance.reset(); }

    void onCreate() override;
    void onStart() override;
};
