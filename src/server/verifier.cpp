/*
 * Takes submitted games from the jobs table, has each replay played in a separate process and
 * stores the verdict. Each thread runs work(): it locks one job, passes the replay to
 * playInChild(), lets verdict() compare the outcome with the claim, then ranks or refuses the
 * game. The child side is verifyMain(), which reads the replay on stdin and answers with one JSON
 * line on stdout. Job lock, verdict and ranking share one transaction, so they take effect
 * together or not at all.
 */
#include "server/verifier.h"

#include "app/Replay.h"
#include "server/board_server.h"
#include "server/pg.h"
#include "state/modes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn, so the child runs with this process's environment.
extern char** environ;

namespace boards {

namespace {

using Clock = std::chrono::steady_clock;

// The pause of an idle or failing verifier before it looks at the queue again.
constexpr auto kIdlePause = std::chrono::milliseconds(50);
constexpr auto kFailPauseMax = std::chrono::milliseconds(2000);
// What a child may print: one short line.
constexpr size_t kMaxChildOutput = size_t{64} * 1024;

// The -1 marks the descriptor as closed: a second call does nothing, and the poll loop tests for
// it.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

int modeScene(const std::string& mode) {
    return app::sceneOfMode(mode);
}

} // namespace

long frameBudget(const std::string& mode) {
    // A Classic game lasts as long as the player keeps their lives: half an hour of play is
    // more than the best games take. The timed modes last their countdown, stretched by the
    // freeze bonus and followed by the game-over steps; three times the countdown covers both.
    switch (modeScene(mode)) {
    // At 60 frames a second: 108000 frames for 30 minutes here, then 10800 for three times 60
    // seconds and 21600 for three times 120. An unknown mode gets 0.
    case 1:
        return 60L * 60 * 30;
    case 2:
        return 60L * 60 * 3;
    case 3:
        return 60L * 120 * 3;
    default:
        return 0;
    }
}

// The first failed check gives the reason, and later ones rely on it: the scores mean something
// only for a replay that played, ended and reproduced. The claim must equal the peak, not the
// final score. With a peak of 900, a claim of 950 is "above" and one of 800 is "not the game's
// score".
std::string verdict(const PlayOutcome& o, int claimed) {
    if (!o.played) return o.error;
    if (!o.ended) return "the replay stops before its game ends";
    if (!o.reproduced)
        return "the replay does not play back to its own score here (the game ends on " +
               std::to_string(o.score) + ")";
    if (claimed > o.peak)
        return "the claimed score " + std::to_string(claimed) +
               " is above what the replay plays (" + std::to_string(o.peak) + ")";
    if (claimed != o.peak)
        return "the claimed score " + std::to_string(claimed) + " is not the game's score (" +
               std::to_string(o.peak) + ")";
    return {};
}

// Returns 0 for an unreadable replay too, with the reason in the JSON, so the parent can take any
// other exit as a crash.
int verifyMain() {
    // A replay's play is bounded by its frame budget; this is the backstop for the rest.
    rlimit cpu{60, 61};
    // This counts CPU seconds, not elapsed time: a signal comes at 60 and a forced kill at 61. The
    // parent sees a child that did not exit normally.
    setrlimit(RLIMIT_CPU, &cpu);
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    nlohmann::json out;
    std::string why;
    std::optional<app::Replay> r = app::parseReplay(text, why);
    if (!r) {
        out = {{"played", false}, {"error", "the replay cannot be read: " + why}};
    } else {
        app::ReplayOutcome o = app::verifyReplay(*r);
        out = {{"played", true},   {"ended", o.ended}, {"reproduced", o.reproduced},
               {"score", o.score}, {"peak", o.peak},   {"frames", r->frames.size()}};
    }
    std::printf("%s\n", out.dump().c_str());
    return 0;
}

PlayOutcome playInChild(const std::string& program, const std::string& replay, int timeoutSeconds) {
    PlayOutcome failed;
    failed.error = "the verifier could not play the replay";
    int in[2], out[2];
    // Other verifier threads spawn children at the same time. Without O_CLOEXEC those would
    // inherit these pipe ends and hold them open, and end of file would not arrive.
    if (pipe2(in, O_CLOEXEC) != 0) return failed;
    if (pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return failed;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The duplicates on 0 and 1 lose the close-on-exec flag, so just these two ends survive into
    // the program.
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::string arg0 = program, arg1 = "--verify";
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, environ);
    // The parent now drops its copies of the child's ends. If it kept the write end of out,
    // reading would never reach end of file.
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    int toChild = in[1], fromChild = out[0];
    if (rc != 0) {
        closeFd(toChild);
        closeFd(fromChild);
        std::fprintf(stderr, "mervola-boards: cannot start %s: %s\n", program.c_str(),
                     std::strerror(rc));
        return failed;
    }
    // A replay can be larger than the pipe's buffer. A blocking write could stall here, past the
    // deadline, while the child waits for its output to be read.
    fcntl(toChild, F_SETFL, O_NONBLOCK);
    size_t sent = 0;
    std::string output;
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    bool timedOut = false;
    // Runs until the child closes its stdout, not merely until the replay is sent.
    while (fromChild >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd fds[2];
        nfds_t n = 0;
        fds[n++] = {fromChild, POLLIN, 0};
        if (toChild >= 0) fds[n++] = {toChild, POLLOUT, 0};
        if (::poll(fds, n, static_cast<int>(std::min<long long>(left, 1000))) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // fds[1] was filled only if toChild was open, hence that test first.
        if (toChild >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = ::write(toChild, replay.data() + sent, replay.size() - sent);
            if (w > 0) sent += static_cast<size_t>(w);
            if (w < 0 && errno != EAGAIN) sent = replay.size(); // the child is gone
            // Closing the pipe is the end of file verifyMain() reads up to; without it the child
            // would wait for more input. An empty replay gets here after a write of 0 bytes.
            if (sent == replay.size()) closeFd(toChild);
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            char buf[4096];
            ssize_t got = ::read(fromChild, buf, sizeof buf);
            if (got > 0) {
                output.append(buf, static_cast<size_t>(got));
                if (output.size() > kMaxChildOutput) break;
            } else if (got == 0 || errno != EAGAIN) {
                closeFd(fromChild);
            }
        }
    }
    closeFd(toChild);
    closeFd(fromChild);
    // The kill must precede waitpid, which would otherwise wait for a child that may not finish by
    // itself.
    if (timedOut || output.size() > kMaxChildOutput) ::kill(pid, SIGKILL);
    int status = 0;
    // Reaps the child so no zombie remains; a signal arriving here only restarts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        failed.error = "the replay took longer than the verifier allows";
        return failed;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failed.error = "the game stopped while playing the replay";
        return failed;
    }
    // Broken JSON, a missing member and a wrong type all throw from this one exception family and
    // give the general failure.
    try {
        nlohmann::json j = nlohmann::json::parse(output);
        PlayOutcome o;
        o.played = j.at("played").get<bool>();
        if (!o.played) {
            o.error = j.at("error").get<std::string>();
            return o;
        }
        o.ended = j.at("ended").get<bool>();
        o.reproduced = j.at("reproduced").get<bool>();
        o.score = j.at("score").get<int>();
        o.peak = j.at("peak").get<int>();
        return o;
    } catch (const nlohmann::json::exception&) {
        return failed;
    }
}

Verifiers::Verifiers(const ServerConfig& config) : config_(config) {
    for (int i = 0; i < config_.verifiers; ++i)
        threads_.emplace_back([this, i] { work(i); });
}

Verifiers::~Verifiers() {
    stop();
}

// The flag is read only between rounds, so this waits for games being played, each for up to the
// verify timeout. Calling it again finds no threads left.
void Verifiers::stop() {
    stopping_ = true;
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

namespace {

// Ranks a verified game: its row in `bests` for all time, its week and its day is raised when
// it beats the player's best there, and the mode's achievements are unlocked at their
// thresholds against the player's verified all-time best.
void rank(Connection& db, const std::string& game, const std::string& player,
          const std::string& mode, int score) {
    // unnest yields three rows, one per period. On Wednesday the 8th the week key holds Monday the
    // 6th and the day key the 8th, in UTC as the session is set. The strict comparison lets an
    // equal score keep the earlier game and its time.
    db.exec("INSERT INTO bests (mode, period, player, score, game, at) "
            "SELECT $1, p, $2, $3, $4, now() FROM unnest(ARRAY['all', "
            "'w' || to_char(date_trunc('week', now()), 'YYYY-MM-DD'), "
            "'d' || to_char(date_trunc('day', now()), 'YYYY-MM-DD')]) AS p "
            "ON CONFLICT (mode, period, player) DO UPDATE "
            "SET score = excluded.score, game = excluded.game, at = excluded.at "
            "WHERE excluded.score > bests.score",
            {mode, player, std::to_string(score), game});
    const ModeInfo* info = modeForScene(app::sceneOfMode(mode));
    if (!info) return;
    Result best =
        db.exec("SELECT score FROM bests WHERE mode = $1 AND period = 'all' AND player = $2",
                {mode, player});
    // Read after the upsert, so it already counts this game, and an older, higher best counts as
    // well. Unlocking again keeps the first unlock time.
    const long long top = best.rows() ? best.integer(0, 0) : score;
    for (auto [name, threshold] : {std::pair{info->firstAchievement, info->firstThreshold},
                                   std::pair{info->secondAchievement, info->secondThreshold}})
        if (top >= threshold)
            db.exec("INSERT INTO achievements (player, name, unlocked_at) VALUES ($1, $2, now()) "
                    "ON CONFLICT (player, name) DO NOTHING",
                    {player, name});
}

} // namespace

void Verifiers::work(int index) {
    std::unique_ptr<Connection> db;
    auto failPause = kIdlePause;
    bool told = false;
    while (!stopping_) {
        try {
            // Connecting inside the try means a database that is down at start is retried like a
            // later outage.
            if (!db) db = std::make_unique<Connection>(config_.conninfo);
            if (!db->healthy() && !db->reset())
                throw DbError("the database cannot be reached", true);
            // Declared inside the try, so an exception rolls it back before the handler below
            // touches the connection.
            Transaction t(*db);
            // The oldest waiting game no other verifier holds; the row lock is held until the
            // verdict commits, so a verifier that dies gives the game back.
            Result job = db->exec("SELECT g.id, g.player, g.mode, g.claimed, g.replay FROM jobs j "
                                  "JOIN games g ON g.id = j.game ORDER BY j.queued_at LIMIT 1 "
                                  "FOR UPDATE OF j SKIP LOCKED");
            if (job.rows() == 0) {
                t.commit();
                failPause = kIdlePause;
                told = false;
                std::this_thread::sleep_for(kIdlePause);
                continue;
            }
            const std::string game = job.text(0, 0), player = job.text(0, 1), mode = job.text(0, 2);
            const int claimed = static_cast<int>(job.integer(0, 3));
            PlayOutcome o =
                playInChild(config_.verifierProgram, job.text(0, 4), config_.verifyTimeoutSeconds);
            const std::string why = verdict(o, claimed);
            if (why.empty()) {
                db->exec("UPDATE games SET status = 'ranked', score = $2, verified_at = now() "
                         "WHERE id = $1",
                         {game, std::to_string(o.peak)});
                // Ranked with the peak, in the same transaction as the status, so the boards never
                // show a game whose verdict was not committed.
                rank(*db, game, player, mode, o.peak);
            } else {
                db->exec("UPDATE games SET status = 'refused', reason = $2, verified_at = now() "
                         "WHERE id = $1",
                         {game, why});
            }
            // Deleted for refused games as well; a job left behind would be picked up and played
            // again.
            db->exec("DELETE FROM jobs WHERE game = $1", {game});
            t.commit();
            failPause = kIdlePause;
            told = false;
        } catch (const DbError& e) {
            // One message per outage: told is cleared only after a round that reached the database
            // and committed.
            if (!told)
                std::fprintf(stderr, "mervola-boards: verifier %d: %s; trying again\n", index,
                             e.what());
            told = true;
            if (e.unavailable) db.reset();
            std::this_thread::sleep_for(failPause);
            // Waits 50, 100, 200 ms and so on up to 1600, then stays at 2000; a good round starts
            // again from 50.
            failPause = std::min(failPause * 2, kFailPauseMax);
        }
    }
}

} // namespace boards
