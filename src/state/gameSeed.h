#pragma once
// The seed of the game being played. Each play scene starts its game from a seed of its own,
// drawn from the random source as the scene loads (or given, to play a stored game back), so
// one game is reproduced by its seed and its input whatever came before it in the run.

#include <cstdint>
#include <optional>

namespace mv {
class World;
}

namespace gameSeed {
inline uint64_t current = 0;          // the seed of the game in the play scene
inline uint64_t started = 0;          // games started since process start
inline std::optional<uint64_t> given; // the seed of the next game, for a replay

// As a play scene loads, before anything of it is built: picks the game's seed (the given one,
// used once, or one drawn from the random source) and restarts the random source from it.
void startGame(mv::World& w);
void reset();
} // namespace gameSeed
