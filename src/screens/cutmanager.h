#pragma once
// The blade trail follower, present in every scene. It also holds the live score counters of
// the three modes.

#include <cstdint>

#include "platform/object.h"

class cutmanager final : public mv::Component {
public:
    static inline int32_t Score = 0;       // Classic
    static inline int32_t timerScore = 0;  // Arcade
    static inline int32_t relaxScore = 0;  // Relax
};
