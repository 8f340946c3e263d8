#include "state/statics.h"

#include "state/globalValue.h"
#include "state/modes.h"

#include <vector>

namespace {
// Built on first use: registrations run during static initialisation, in any order.
std::vector<void (*)()>& registered() {
    static std::vector<void (*)()> resets;
    return resets;
}
} // namespace

StaticsReset::StaticsReset(void (*reset)()) {
    registered().push_back(reset);
}

void resetProcessState() {
    globalValue::resetStatics();
    resetModeState();
    for (void (*reset)() : registered())
        reset();
}
