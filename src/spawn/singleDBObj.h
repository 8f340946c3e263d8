#pragma once
// Guard on the double-score fruit: a copy removes itself at creation while another double-score
// fruit lives or a double-score bonus runs.

#include "engine/object.h"

class singleDBObj final : public mv::Component {
  public:
    static inline mv::Ref<singleDBObj> instance;
    static void resetStatics() { instance.reset(); }

    void onCreate() override;
    void onStart() override;
};
