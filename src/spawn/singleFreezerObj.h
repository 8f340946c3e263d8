#pragma once
// Guard on the freeze bonus fruit: a copy removes itself at creation while another lives, while
// its bonus runs or in the last six seconds of the countdown.

#include "engine/object.h"

class singleFreezerObj final : public mv::Component {
  public:
    static inline mv::Ref<singleFreezerObj> instance;
    static void resetStatics() { instance.reset(); }

    void onCreate() override;
    void onStart() override;
};
