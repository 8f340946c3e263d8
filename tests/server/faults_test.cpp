// The board server through its faults, short and bounded: PostgreSQL stopped for a few seconds
// while players are sending games, and the server killed with SIGKILL while it is taking and
// verifying them, then started again. The players send each game until it is answered (a fresh
// nonce each time, the same game id), as the game's outbox does. Afterwards every game is on the
// server once, ranked at the score its replay plays to, and the board ranks each player at their
// best. (The game offline for a session, then online: client_test.cpp.) The long runs with 200
// clients are bench/boards/run-load's.

#include "board_fixture.h"

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

extern char** environ;

namespace boards::test {
namespace {

using Clock = std::chrono::steady_clock;

// Runs a command; its standard output without the last line end, and whether it exited 0.
std::pair<bool, std::string> shell(const std::string& cmd) {
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return {false, {}};
    std::string out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = ::pclose(p);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, out};
}

// A PostgreSQL cluster of this test's own, made by scripts/pg-cluster: the shared one keeps
// serving the other tests while this one is stopped.
class OwnCluster {
  public:
    OwnCluster()
        : dir_("/tmp/mervola-pg-fault-" + std::to_string(::getpid()) + "-" +
               std::to_string(++made_)) {
        // Its standard output only: the script's complaints go to the test's log, not into
        // the connection string.
        auto [ok, conninfo] = shell(script("start", false));
        EXPECT_TRUE(ok) << "scripts/pg-cluster start " << dir_;
        conninfo_ = conninfo;
    }
    ~OwnCluster() { shell(script("remove")); }
    OwnCluster(const OwnCluster&) = delete;
    OwnCluster& operator=(const OwnCluster&) = delete;
    const std::string& conninfo() const { return conninfo_; }
    bool stop() { return shell(script("stop")).first; }
    bool start() { return shell(script("start")).first; }

  private:
    std::string script(const char* what, bool withErrors = true) const {
        return std::string(MERVOLA_SOURCE_DIR) + "/scripts/pg-cluster " + what + " " + dir_ +
               (withErrors ? " 2>&1" : "");
    }
    static inline int made_ = 0;
    std::string dir_;
    std::string conninfo_;
};

// A game the players send: its replay and the score it plays to.
struct Game {
    std::string text;
    int peak = 0;
};

// A few of the bot's Arcade games (short: three minutes of game each).
const std::vector<Game>& arcadeGames() {
    static const std::vector<Game> games = [] {
        std::vector<Game> g;
        for (uint64_t seed : {71, 72, 73}) {
            BotGame b = playBotGame(2, seed);
            g.push_back({b.text(), b.peak});
        }
        return g;
    }();
    return games;
}

struct Sent {
    std::string game;
    std::string player;
    int peak = 0;
};

// Players on their own threads, each sending `games` games in turn with a short pause between
// them; each request is sent again while it gets no answer, a 503 or a 429 (for 60 s at most).
class Players {
  public:
    Players(int port, int players, int games) {
        for (int p = 0; p < players; ++p)
            threads_.emplace_back([this, port, p, games] { play(port, p, games); });
    }
    ~Players() { join(); }
    void join() {
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }
    int accepted() const { return accepted_; }
    int retries() const { return retries_; }
    // What each player meant to send, and what the server took; after join().
    const std::vector<Sent>& meant() const { return meant_; }
    const std::vector<Sent>& taken() const { return taken_; }
    const std::vector<std::string>& failures() const { return failures_; }

  private:
    template <class F> Reply persist(F send) {
        const auto until = Clock::now() + std::chrono::seconds(60);
        auto pause = std::chrono::milliseconds(50);
        Reply r;
        for (;;) {
            r = send();
            if ((r.status != 0 && r.status != 503 && r.status != 429) || Clock::now() > until)
                return r;
            ++retries_;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(400));
        }
    }

    void play(int port, int p, int games) {
        SignedClient client(port, mv::Identity::generate());
        const std::string me = client.identity().playerId();
        Reply reg = persist([&] { return client.registerAs("Player " + std::to_string(p)); });
        if (reg.status != 200) return fail("registration: " + std::to_string(reg.status));
        for (int g = 0; g < games; ++g) {
            const Game& game = arcadeGames()[static_cast<size_t>(p + g) % arcadeGames().size()];
            const Sent sent{mv::randomHex16(), me, game.peak};
            {
                std::lock_guard lock(mutex_);
                meant_.push_back(sent);
            }
            Reply r = persist([&] {
                return client.submit(sent.game, "arcade", game.peak, game.text, app::kRulesVersion);
            });
            if (r.status != 200 && r.status != 202)
                return fail("a game was answered " + std::to_string(r.status) + " " + r.body);
            {
                std::lock_guard lock(mutex_);
                taken_.push_back(sent);
            }
            ++accepted_;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    }
    void fail(const std::string& why) {
        std::lock_guard lock(mutex_);
        failures_.push_back(why);
    }

    std::atomic<int> accepted_{0}, retries_{0};
    std::mutex mutex_;
    std::vector<Sent> meant_, taken_;
    std::vector<std::string> failures_;
    std::vector<std::thread> threads_;
};

// Waits (60 s at most) until the verifiers have played every queued game; the database may
// still be on its way back.
void awaitQueueEmpty(const std::string& conninfo) {
    for (int i = 0; i < 600; ++i) {
        try {
            Connection db(conninfo);
            if (db.exec("SELECT count(*) FROM jobs").integer(0, 0) == 0) return;
        } catch (const DbError&) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the verifiers did not finish the queue";
}

// Every game a player meant to send is on the server once, ranked at its replay's score, and
// nothing else is; the board ranks each player at their best, in order, once.
void expectNothingLostTwiceOrMisranked(const std::string& conninfo, int port,
                                       const Players& players) {
    EXPECT_TRUE(players.failures().empty()) << ::testing::PrintToString(players.failures());
    EXPECT_EQ(players.taken().size(), players.meant().size()) << "every game was taken";
    awaitQueueEmpty(conninfo);
    Connection db(conninfo);
    std::map<std::string, int> best;
    for (const Sent& s : players.meant()) {
        Result r = db.exec("SELECT status, score, player FROM games WHERE id = $1", {s.game});
        ASSERT_EQ(r.rows(), 1) << "game " << s.game << " is on the server once";
        EXPECT_EQ(r.text(0, 0), "ranked") << s.game;
        EXPECT_EQ(r.integer(0, 1), s.peak) << s.game;
        EXPECT_EQ(r.text(0, 2), s.player) << s.game;
        best[s.player] = std::max(best[s.player], s.peak);
    }
    EXPECT_EQ(db.exec("SELECT count(*) FROM games").integer(0, 0),
              static_cast<long long>(players.meant().size()))
        << "no game twice";

    SignedClient reader(port, mv::Identity::generate());
    Reply board = reader.get("/v1/boards/arcade?period=all");
    ASSERT_EQ(board.status, 200) << board.body;
    const nlohmann::json top = board.json()["top"];
    ASSERT_EQ(top.size(), best.size()) << "each player once: " << board.body;
    for (size_t i = 0; i < top.size(); ++i) {
        EXPECT_EQ(top[i]["rank"], i + 1) << board.body;
        EXPECT_EQ(top[i]["score"], best[top[i]["player"].get<std::string>()]) << board.body;
        if (i > 0) {
            EXPECT_LE(top[i]["score"], top[i - 1]["score"]) << board.body;
        }
    }
    for (const auto& [player, score] : best) {
        Reply mine = reader.get("/v1/boards/arcade?period=all&player=" + player);
        ASSERT_EQ(mine.status, 200);
        const nlohmann::json me = mine.json()["me"];
        ASSERT_TRUE(me.is_object()) << mine.body;
        EXPECT_EQ(me["score"], score);
        int ahead = 0;
        for (const auto& [other, theirs] : best)
            ahead += theirs > score;
        EXPECT_GT(me["rank"], ahead) << "no player with a lower best ranks above";
        EXPECT_LE(me["rank"],
                  static_cast<int>(best.size()) -
                      static_cast<int>(std::count_if(best.begin(), best.end(), [&](const auto& o) {
                          return o.second < score;
                      })));
    }
}

// Waits (10 s at most) until `n` games have been taken.
bool awaitAccepted(const Players& players, int n) {
    for (int i = 0; i < 1000 && players.accepted() < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return players.accepted() >= n;
}

// The fault lasts `least`, and until the players have met it: a request of theirs went
// unanswered (10 s at most).
bool outage(const Players& players, std::chrono::milliseconds least) {
    const int before = players.retries();
    std::this_thread::sleep_for(least);
    for (int i = 0; i < 1000 && players.retries() == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return players.retries() > before;
}

TEST(Faults, PostgresStoppedWhilePlayersSendThenStartedLosesAndDoublesNothing) {
    arcadeGames(); // the bot's games, before the clock matters
    OwnCluster pg;
    ASSERT_FALSE(pg.conninfo().empty());
    RunningServer server(pg.conninfo());
    Players players(server.port(), 4, 5);
    ASSERT_TRUE(awaitAccepted(players, 4));
    ASSERT_TRUE(pg.stop());
    EXPECT_TRUE(outage(players, std::chrono::seconds(3)))
        << "the players sent while the database was away";
    EXPECT_LT(players.accepted(), 20) << "the outage came in the middle of the sending";
    ASSERT_TRUE(pg.start());
    players.join();
    expectNothingLostTwiceOrMisranked(pg.conninfo(), server.port(), players);
}

// mervola-boards in a process of its own on `port`.
class ServerProcess {
  public:
    ServerProcess(const std::string& conninfo, int port) {
        const std::string portText = std::to_string(port);
        std::vector<std::string> args = {
            MERVOLA_BOARDS_BINARY, "--db", conninfo, "--port", portText, "--verifiers", "2"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        // Up once it answers.
        SignedClient probe(port, mv::Identity::generate());
        for (int i = 0; i < 200 && probe.get("/v1/health").status != 200; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    void kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

// A port of 127.0.0.1 that was free a moment ago.
int freePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    return ntohs(addr.sin_port);
}

TEST(Faults, ServerKilledWhileTakingAndVerifyingGamesThenRestartedLosesAndDoublesNothing) {
    arcadeGames();
    TestDatabase db;
    const int port = freePort();
    auto server = std::make_unique<ServerProcess>(db.conninfo(), port);
    Players players(port, 4, 5);
    ASSERT_TRUE(awaitAccepted(players, 6));
    server->kill();
    // Games were taken and not yet verified when it died: their verifications were cut off.
    Connection sql(db.conninfo());
    EXPECT_GT(sql.exec("SELECT count(*) FROM jobs").integer(0, 0), 0);
    EXPECT_TRUE(outage(players, std::chrono::milliseconds(700)))
        << "the players sent while the server was away";
    server = std::make_unique<ServerProcess>(db.conninfo(), port);
    players.join();
    expectNothingLostTwiceOrMisranked(db.conninfo(), port, players);
}

} // namespace
} // namespace boards::test
