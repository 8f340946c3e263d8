#pragma once
// The verifiers: threads that take queued games from PostgreSQL (FOR UPDATE SKIP LOCKED, so any
// number of threads and servers share one queue), play each replay in a child process of its
// own (the game's statics allow one game per process, and a replay that crashes or hangs the
// game takes only that child with it), then rank or refuse the game in the same transaction
// that took it. A verifier killed mid-game leaves the job to the next one: its transaction
// never commits.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace boards {

struct ServerConfig;

// What the child reports for one replay.
struct PlayOutcome {
    bool played = false; // false: the replay could not be played (reason in `error`)
    std::string error;
    bool ended = false, reproduced = false;
    int score = 0, peak = 0;
};

// Runs `program --verify` with the replay on its standard input; gives up after
// `timeoutSeconds` (the child is killed).
PlayOutcome playInChild(const std::string& program, const std::string& replay, int timeoutSeconds);

// The --verify mode of mervola-boards: reads a replay on standard input, plays it headless and
// writes one JSON line. Returns the exit code.
int verifyMain();

// The verdict on a game: empty when it ranks, else the reason the player is shown.
std::string verdict(const PlayOutcome& o, int claimed);

// The largest number of frames a replay of the mode may have: the server's work per game is
// bounded by it.
long frameBudget(const std::string& mode);

class Verifiers {
  public:
    Verifiers(const ServerConfig& config);
    ~Verifiers();
    void stop();

  private:
    void work(int index);
    const ServerConfig& config_;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

} // namespace boards
