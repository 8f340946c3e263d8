#pragma once
// Guard on the frenzy bonus fruit: a copy removes itself at creation while another lives, while
// its bonus runs or in the last six seconds of the countdown.

#include "engine/object.h"

class singleFrenzyObj final : public mv::Component {
  public:
    static inline mv::Ref<singleFrenzyObj> instance;
    static void resetStatics() { instance.reset(); }

    void onCreate() override;
    void onStart() override;
};
