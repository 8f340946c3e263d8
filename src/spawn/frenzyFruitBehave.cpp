#include "spawn/frenzyFruitBehave.h"

#include "engine/world.h"
#include "state/names.h"

namespace {
// Seconds a frenzy fruit lives: its arc has left the screen by then.
constexpr double kLifetime = 3.5;
} // namespace

void frenzyFruitBehave::onCreate() {
    // "Apple(Clone)" -> "Apple".
    std::pmr::string& name = gameObject().name;
    if (name.size() >= 7) name.erase(name.size() - 7);
    gameObject().layer = kCuttableLayer;
    onTimeBool = true;
    // An uncut frenzy fruit would otherwise fall for ever.
    world().destroy(&gameObject(), kLifetime);
}
