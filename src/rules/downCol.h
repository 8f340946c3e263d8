#pragma once
// The Classic miss detector on the miss volume below the play area.

#include "platform/object.h"

class downCol final : public mv::Component {
public:
    static inline bool invokeCancel = false;  // the launchers must stop: the game is ending
};
