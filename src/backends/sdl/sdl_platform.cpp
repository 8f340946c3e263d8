#include "backends/sdl/sdl_platform.h"

#include <SDL2/SDL.h>

#ifndef __EMSCRIPTEN__
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <string>
#endif

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

// Yields to the browser until its next animation frame; the game's loop stays where it is
// (ASYNCIFY). The page's frameEnded hook (web/page) runs first: it saves stored changes.
// The bodies are JavaScript.
// clang-format off
EM_ASYNC_JS(void, mervola_next_animation_frame, (), {
    if (Module["frameEnded"]) Module["frameEnded"]();
    await new Promise(resolve => requestAnimationFrame(resolve));
});

EM_JS(int, mervola_vibrate, (int ms), {
    return typeof navigator != "undefined" && navigator.vibrate ? navigator.vibrate(ms) : 0;
});
// clang-format on
#endif

namespace mv::platform {

#ifdef __EMSCRIPTEN__
void setContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
}
void frameEnded() {
    mervola_next_animation_frame();
}
bool pageVibrate(int milliseconds) {
    return mervola_vibrate(milliseconds) != 0;
}
bool audioOnAnyThread() {
    return false;
}
bool hasAlsa() {
    return false;
}
void loadGlAhead() {}
#else
void setContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}
void frameEnded() {}
bool pageVibrate(int) {
    return false;
}
bool audioOnAnyThread() {
    return true;
}
bool hasAlsa() {
    return true;
}
void loadGlAhead() {
    // The handles are kept: the libraries stay loaded for the window anyway.
    void* gl = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
    dlopen("libGLX_mesa.so.0", RTLD_LAZY | RTLD_LOCAL);
    // Mesa's drivers are in dri/ beside the GL library, unless the player points it elsewhere.
    const char* asked = std::getenv("LIBGL_DRIVERS_PATH");
    link_map* map = nullptr;
    if ((asked && *asked) || !gl || dlinfo(gl, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return;
    std::string dir = map->l_name;
    const size_t slash = dir.rfind('/');
    if (slash == std::string::npos) return;
    dir.resize(slash);
    dlopen((dir + "/dri/swrast_dri.so").c_str(), RTLD_LAZY | RTLD_LOCAL);
}
#endif

} // namespace mv::platform
