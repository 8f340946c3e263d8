#pragma once
// Where the best game of each mode is kept as a replay (its text, see app/Replay.h).

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace mv {

class ReplayStore {
  public:
    virtual ~ReplayStore() = default;
    // Keeps `replay` as the mode's best game unless the store already holds a game of that mode
    // with a higher or equal score (another copy of the game may have stored one meanwhile).
    // Never blocks the caller: the text is made by `text` and written by a worker.
    virtual void offer(int scene, int score, std::function<std::string()> text) = 0;
    // The best game of the mode: the stored one, or an offer made before the call that is still
    // waiting to be written with a higher score. Never waits for the writes.
    virtual std::optional<std::string> best(int scene) = 0;
    // Waits until every offer has been written, or `limit` has passed; returns how many are
    // still waiting.
    virtual std::size_t flush(std::chrono::milliseconds limit) = 0;
};

} // namespace mv
