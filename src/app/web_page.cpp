// What the browser page may ask the running game (its tests read the score from here, not from
// a picture): the summary line of the session on screen, as the desktop's --summary prints it.
// Browser build only.

#ifdef __EMSCRIPTEN__
#include "app/Session.h"

#include <emscripten/emscripten.h>
#include <string>

extern "C" EMSCRIPTEN_KEEPALIVE const char* mervola_summary() {
    static std::string line;
    app::Session* s = app::Session::newest();
    line = s ? app::summaryJson(*s) : std::string("{}");
    return line.c_str();
}
#endif
