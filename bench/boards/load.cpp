// mervola-boards-load: a bounded load on a board server at 127.0.0.1 (never another host).
//
//   mervola-boards-load --port P --db CONNINFO [--clients 200] [--seconds 60] [--games 20]
//                       [--pause-ms MS] [--server-pid PID]
//
// Each client is a player of its own: it registers, then sends real games (the bot's, played
// here before the clock starts) and reads its board, until it has sent its games or the time is
// up. A request that gets no answer, a 503 or a 429 is sent again with a fresh nonce, the same
// game id (so the server's idempotence is what keeps a game from counting twice), after a pause
// that doubles up to 2 s, at most 60 times. Then it waits (bounded) for the verifiers to finish
// and checks that every accepted game is ranked exactly once, at the score its replay plays to.
// Prints one JSON line of figures.

#include "app/Replay.h"
#include "app/rules_version.h"
#include "server/pg.h"
#include "server/signed_client.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Game {
    std::string mode;
    std::string text;
    int peak = 0;
    long frames = 0;
};

Game botGame(int scene, uint64_t seed) {
    app::Replay r = app::recordBotGame(scene, seed, 60L * 60 * 20);
    app::ReplayOutcome o = app::verifyReplay(r);
    return {scene == 2 ? "arcade" : "relax", app::replayText(r), o.peak,
            static_cast<long>(r.frames.size())};
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// The children's CPU seconds of a process (its verifiers, once reaped): /proc/PID/stat.
double childCpuSeconds(int pid) {
    if (pid <= 0) return 0.0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) return 0.0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long long cutime = 0, cstime = 0;
    // Fields after the name: state is 3; cutime and cstime are 16 and 17.
    for (int i = 3; i <= 17 && rest >> field; ++i) {
        if (i == 16) cutime = std::stoll(field);
        if (i == 17) cstime = std::stoll(field);
    }
    return static_cast<double>(cutime + cstime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long long rowsWritten(boards::Connection& db) {
    boards::Result r = db.exec("SELECT tup_inserted + tup_updated + tup_deleted FROM "
                               "pg_stat_database WHERE datname = current_database()");
    return r.integer(0, 0);
}

struct Accepted {
    std::string game;
    int peak;
    long frames;
};

} // namespace

int main(int argc, char** argv) {
    int port = 0, clients = 200, seconds = 60, games = 20, serverPid = 0, pauseMs = 0;
    std::string conninfo;
    CLI::App cli{"mervola-boards-load: a bounded load on a board server on 127.0.0.1"};
    cli.add_option("--port", port, "the server's port on 127.0.0.1")->required();
    cli.add_option("--db", conninfo, "the server's database, for the checks and row counts")
        ->required();
    cli.add_option("--clients", clients, "concurrent clients")->check(CLI::Range(1, 500));
    cli.add_option("--seconds", seconds, "time budget of the sending")->check(CLI::Range(1, 600));
    cli.add_option("--games", games, "games each client sends")->check(CLI::Range(1, 1000));
    cli.add_option("--pause-ms", pauseMs, "each client's pause between two games")
        ->check(CLI::Range(0, 60000));
    cli.add_option("--server-pid", serverPid, "the server's pid, for its verifiers' CPU time");
    CLI11_PARSE(cli, argc, argv);

    // Real games: the bot's, a few of each timed mode, each sent by many players.
    std::vector<Game> pool;
    for (uint64_t seed = 1; seed <= 6; ++seed)
        pool.push_back(botGame(seed % 2 ? 2 : 3, 900 + seed));

    boards::Connection db(conninfo);
    const long long rowsBefore = rowsWritten(db);
    const double cpuBefore = childCpuSeconds(serverPid);

    std::mutex mutex;
    std::vector<double> submitMs, boardMs;
    std::vector<Accepted> accepted;
    std::atomic<int> refused{0}, retries{0}, failed{0};
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::seconds(seconds);

    // Sends until answered (not 0, 503 or 429); bounded in tries and by the deadline plus a
    // minute, so that a stopped database is waited out without looping for good.
    auto persist = [&](auto send) {
        boards::Reply r;
        auto pause = std::chrono::milliseconds(50);
        for (int attempt = 0; attempt < 60; ++attempt) {
            r = send();
            if (r.status != 0 && r.status != 503 && r.status != 429) return r;
            if (Clock::now() > deadline + std::chrono::seconds(60)) break;
            ++retries;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(2000));
        }
        return r;
    };

    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            boards::SignedClient client(port, mv::Identity::generate());
            std::mt19937 rng(static_cast<unsigned>(c));
            if (persist([&] { return client.registerAs("Load " + std::to_string(c)); }).status !=
                200) {
                ++failed;
                return;
            }
            for (int g = 0; g < games && Clock::now() < deadline; ++g) {
                const Game& game = pool[rng() % pool.size()];
                const std::string id = mv::randomHex16();
                auto t0 = Clock::now();
                boards::Reply r = persist([&] {
                    return client.submit(id, game.mode, game.peak, game.text, app::kRulesVersion);
                });
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                auto t1 = Clock::now();
                boards::Reply b = persist([&] {
                    return client.get("/v1/boards/" + game.mode +
                                      "?player=" + client.identity().playerId());
                });
                const double bms =
                    std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
                {
                    std::lock_guard lock(mutex);
                    if (r.status == 200 || r.status == 202) {
                        submitMs.push_back(ms);
                        accepted.push_back({id, game.peak, game.frames});
                    } else if (r.status == 0) {
                        ++failed;
                    } else {
                        ++refused;
                    }
                    if (b.status == 200) boardMs.push_back(bms);
                }
                if (pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            }
        });
    for (std::thread& t : threads)
        t.join();
    const double sendSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    // The verifiers finish the queue (5 minutes at most).
    for (int i = 0; i < 3000; ++i) {
        try {
            if (db.exec("SELECT count(*) FROM jobs").integer(0, 0) == 0) break;
        } catch (const boards::DbError&) {
            db.reset();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double allSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    // Every accepted game once, ranked at its replay's score; the players' all-time rows are
    // the best of their games.
    long wrong = 0, missing = 0;
    long long frames = 0;
    for (const Accepted& a : accepted) {
        boards::Result r = db.exec("SELECT status, score FROM games WHERE id = $1", {a.game});
        if (r.rows() != 1 || r.text(0, 0) != "ranked")
            ++missing;
        else if (r.integer(0, 1) != a.peak)
            ++wrong;
        frames += a.frames;
    }
    const long long gamesRows = db.exec("SELECT count(*) FROM games").integer(0, 0);
    const long long badBests =
        db.exec("SELECT count(*) FROM bests b WHERE b.period = 'all' AND b.score <> "
                "(SELECT max(score) FROM games g WHERE g.player = b.player AND g.mode = b.mode "
                "AND g.status = 'ranked')")
            .integer(0, 0);
    // Each server backend reports its row counts within 10 s of going idle.
    std::this_thread::sleep_for(std::chrono::seconds(11));
    const long long rows = rowsWritten(db) - rowsBefore;
    const double cpu = childCpuSeconds(serverPid) - cpuBefore;
    nlohmann::json out = {
        {"clients", clients},
        {"accepted", accepted.size()},
        {"refused", refused.load()},
        {"unanswered", failed.load()},
        {"retries", retries.load()},
        {"games_rows", gamesRows},
        {"missing_or_unranked", missing},
        {"wrong_score", wrong},
        {"wrong_best_rows", badBests},
        {"send_seconds", sendSeconds},
        {"all_verified_seconds", allSeconds},
        {"submissions_per_s", static_cast<double>(accepted.size()) / sendSeconds},
        {"submit_ms_p50", percentile(submitMs, 0.5)},
        {"submit_ms_p99", percentile(submitMs, 0.99)},
        {"board_ms_p50", percentile(boardMs, 0.5)},
        {"board_ms_p99", percentile(boardMs, 0.99)},
        {"game_minutes_verified", static_cast<double>(frames) / 3600.0},
        {"verifier_cpu_seconds", cpu},
        {"game_minutes_per_cpu_second", cpu > 0 ? static_cast<double>(frames) / 3600.0 / cpu : 0},
        {"rows_written_per_submission",
         accepted.empty() ? 0.0 : static_cast<double>(rows) / static_cast<double>(accepted.size())},
    };
    std::printf("%s\n", out.dump().c_str());
    return missing == 0 && wrong == 0 && badBests == 0 ? 0 : 1;
}
