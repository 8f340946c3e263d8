#pragma once
// The side throw of the bonus fruit: created at one of the two side positions in `posInt`
// (x = 12 or -12, below the middle of the screen) and pushed up and inwards with 300.

#include "engine/object.h"

#include <array>

// `counter` is the name of the throw in the run's counters ("thrown.2x", ...).
mv::Ref<mv::GameObject> sideThrow(mv::World& w, const char* path, std::array<int, 2>& posInt,
                                  const char* counter);
