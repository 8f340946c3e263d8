#pragma once
// The best check at the end of a game, shared by the end-of-game chains: the marker and, once
// per game, the two cheers when the game set or tied the stored best.

#include "engine/object.h"

void showBestIfReached(mv::World& w, int score, const char* bestKey, mv::GameObject* marker,
                       bool& onc);
