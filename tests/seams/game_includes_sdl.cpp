// Must not compile as part of the game: the game sees the engine's interfaces, never SDL.
#include <SDL.h>

int probe() {
    return SDL_Init(0);
}
