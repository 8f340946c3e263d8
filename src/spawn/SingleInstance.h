#pragma once
// Single-instance guard: a second live copy removes itself at the end of the frame it was
// created in. `Self` is the guard's own class, which keeps the live copy in `instance`; each
// guard registers `resetStatics` with a StaticsReset in its own .cpp.

#include "engine/object.h"
#include "engine/world.h"

template <class Self> class SingleInstance : public mv::Component {
  public:
    static inline mv::Ref<Self> instance;
    static void resetStatics() { instance.reset(); }

    void onCreate() override {
        if (instance) world().destroy(&gameObject());
    }
    void onStart() override { instance = static_cast<Self*>(this); }
};
