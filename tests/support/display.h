#pragma once
// The renderer and window tests need a display. `make test` runs them under a virtual one and
// sets MERVOLA_REQUIRE_DISPLAY, so that a missing display is a failure there; a developer who
// runs the test binary by hand without one sees them skipped.

#include <cstdlib>

inline bool displayRequired() {
    const char* v = std::getenv("MERVOLA_REQUIRE_DISPLAY");
    return v && *v && *v != '0';
}
