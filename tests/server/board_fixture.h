#pragma once
// The board server's tests run against a real PostgreSQL: the cluster that CTest starts with
// scripts/pg-cluster (its connection string in MERVOLA_PG). Each server gets a database of its
// own, made fresh and dropped afterwards, and runs in this process on a free port of 127.0.0.1;
// its verifiers play replays with the real mervola-boards program.

#include "app/Replay.h"
#include "app/rules_version.h"
#include "server/board_server.h"
#include "server/pg.h"
#include "server/signed_client.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace boards::test {

inline std::string baseConninfo() {
    const char* pg = std::getenv("MERVOLA_PG");
    if (!pg || !*pg) {
        ADD_FAILURE() << "MERVOLA_PG is not set: run these tests through ctest, which starts "
                         "PostgreSQL with scripts/pg-cluster";
        return {};
    }
    return pg;
}

// A database made for one test and dropped after it.
class TestDatabase {
  public:
    TestDatabase() {
        static int made = 0;
        name_ = "t" + std::to_string(::getpid()) + "_" + std::to_string(++made);
        Connection admin(baseConninfo());
        admin.exec("DROP DATABASE IF EXISTS " + name_);
        admin.exec("CREATE DATABASE " + name_);
    }
    ~TestDatabase() {
        try {
            Connection admin(baseConninfo());
            admin.exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        } catch (const DbError&) {
        }
    }
    std::string conninfo() const { return baseConninfo() + " dbname=" + name_; }

  private:
    std::string name_;
};

// A server on its own thread.
class RunningServer {
  public:
    explicit RunningServer(const std::string& conninfo, ServerConfig c = {}) {
        c.conninfo = conninfo;
        c.port = 0;
        c.verifierProgram = MERVOLA_BOARDS_BINARY;
        server_ = std::make_unique<BoardServer>(c);
        thread_ = std::thread([this] { server_->run(); });
    }
    ~RunningServer() {
        server_->stop();
        thread_.join();
    }
    int port() const { return server_->port(); }

  private:
    std::unique_ptr<BoardServer> server_;
    std::thread thread_;
};

// A game the bot plays in `scene` from its start to its end, as the game records it, and the
// score of its board row as the game itself plays it back.
struct BotGame {
    app::Replay replay;
    int peak = 0;
    std::string text() const { return app::replayText(replay); }
    std::string mode() const {
        return replay.scene == 1 ? "classic" : replay.scene == 2 ? "arcade" : "relax";
    }
};

inline BotGame playBotGame(int scene, uint64_t seed) {
    BotGame g;
    g.replay = app::recordBotGame(scene, seed, 60L * 60 * 30);
    app::ReplayOutcome o = app::verifyReplay(g.replay);
    EXPECT_TRUE(o.reproduced) << "the bot's game plays back";
    g.peak = o.peak;
    return g;
}

// Waits (up to 20 s) until the game is no longer queued; returns its status reply.
inline Reply awaitVerdict(SignedClient& c, const std::string& game) {
    Reply r;
    for (int i = 0; i < 400; ++i) {
        r = c.get("/v1/games/" + game);
        if (r.status == 200 && r.json()["status"] != "queued") return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return r;
}

} // namespace boards::test
