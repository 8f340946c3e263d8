// The board server's main path against a real PostgreSQL: players register with their keys,
// send the bot's games, the verifiers play them and rank them at the score they play to, and
// the boards show the top ten, a player's rank with the rows around it, and the periods.

#include "board_fixture.h"
#include "state/modes.h"

#include <map>

namespace boards::test {
namespace {

TEST(Boards, AGameIsRankedOnlyAfterItsReplayPlaysToItsScoreAndSendingItAgainChangesNothing) {
    TestDatabase db;
    RunningServer server(db.conninfo());
    SignedClient me(server.port(), mv::Identity::generate());
    ASSERT_EQ(me.registerAs("Kiwi Cutter").status, 200);

    BotGame g = playBotGame(2, 41);
    ASSERT_GT(g.peak, 0);
    const std::string game = mv::randomHex16();
    Reply sent = me.submit(game, "arcade", g.peak, g.text(), app::kRulesVersion);
    ASSERT_EQ(sent.status, 202) << sent.body;
    EXPECT_EQ(sent.json()["status"], "queued");

    Reply verdict = awaitVerdict(me, game);
    ASSERT_EQ(verdict.json()["status"], "ranked") << verdict.body;
    EXPECT_EQ(verdict.json()["score"], g.peak);

    // The same game again (its answer was lost): the first verdict, and no second row.
    Reply again = me.submit(game, "arcade", g.peak, g.text(), app::kRulesVersion);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.json()["status"], "ranked");

    for (const char* period : {"all", "week", "day"}) {
        Reply board = me.get(std::string("/v1/boards/arcade?period=") + period +
                             "&player=" + me.identity().playerId());
        ASSERT_EQ(board.status, 200) << period;
        nlohmann::json b = board.json();
        ASSERT_EQ(b["top"].size(), 1u) << period;
        EXPECT_EQ(b["top"][0]["name"], "Kiwi Cutter");
        EXPECT_EQ(b["top"][0]["score"], g.peak);
        EXPECT_EQ(b["top"][0]["game"], game);
        EXPECT_EQ(b["me"]["rank"], 1);
    }
    EXPECT_TRUE(me.get("/v1/boards/classic").json()["top"].empty()) << "boards are per mode";

    // The ranked game can be watched: its replay is the one sent.
    Reply replay = me.get("/v1/games/" + game + "/replay");
    ASSERT_EQ(replay.status, 200);
    EXPECT_EQ(replay.body, g.text());

    Connection check(db.conninfo());
    EXPECT_EQ(check.exec("SELECT count(*) FROM games").integer(0, 0), 1);
    EXPECT_EQ(check.exec("SELECT count(*) FROM jobs").integer(0, 0), 0);
    EXPECT_EQ(check.exec("SELECT count(*) FROM bests").integer(0, 0), 3) << "all, week, day";
}

// Seven players, each with one game; the board, each player's rank, the two rows on each side
// of it, and the periods (a best of an earlier week moved there by hand).
TEST(Boards, TopTenAroundMeAndPeriods) {
    TestDatabase db;
    ServerConfig c;
    c.verifiers = 3;
    RunningServer server(db.conninfo(), c);
    std::vector<std::unique_ptr<SignedClient>> players;
    std::map<std::string, int> scoreOf; // player id -> score
    for (int i = 0; i < 7; ++i) {
        players.push_back(std::make_unique<SignedClient>(server.port(), mv::Identity::generate()));
        ASSERT_EQ(players.back()->registerAs("Player " + std::to_string(i)).status, 200);
    }
    std::vector<std::string> games;
    for (int i = 0; i < 7; ++i) {
        BotGame g = playBotGame(2, 100 + static_cast<uint64_t>(i));
        games.push_back(mv::randomHex16());
        ASSERT_EQ(
            players[i]->submit(games.back(), "arcade", g.peak, g.text(), app::kRulesVersion).status,
            202);
        scoreOf[players[i]->identity().playerId()] = g.peak;
    }
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(awaitVerdict(*players[i], games[i]).json()["status"], "ranked");

    nlohmann::json top = players[0]->get("/v1/boards/arcade").json()["top"];
    ASSERT_EQ(top.size(), 7u);
    for (size_t i = 0; i < top.size(); ++i) {
        EXPECT_EQ(top[i]["rank"], i + 1);
        EXPECT_EQ(top[i]["score"], scoreOf[top[i]["player"]]);
        if (i) {
            EXPECT_LE(top[i]["score"], top[i - 1]["score"]);
        }
    }
    // Every player's own rank, with up to two rows on each side, in the board's order.
    for (size_t r = 0; r < top.size(); ++r) {
        const std::string id = top[r]["player"];
        nlohmann::json me = players[0]->get("/v1/boards/arcade?player=" + id).json()["me"];
        ASSERT_TRUE(me.is_object());
        EXPECT_EQ(me["rank"], r + 1);
        nlohmann::json around = me["around"];
        const size_t from = r < 2 ? 0 : r - 2, to = std::min(top.size() - 1, r + 2);
        ASSERT_EQ(around.size(), to - from + 1) << r;
        for (size_t k = 0; k < around.size(); ++k) {
            EXPECT_EQ(around[k]["player"], top[from + k]["player"]);
            EXPECT_EQ(around[k]["rank"], from + k + 1);
        }
    }
    // The leader's best is from an earlier week: gone from this week's and today's boards.
    const std::string leader = top[0]["player"];
    Connection sql(db.conninfo());
    sql.exec("UPDATE bests SET period = 'w2000-01-03' WHERE player = $1 AND period LIKE 'w%'",
             {leader});
    sql.exec("UPDATE bests SET period = 'd2000-01-03' WHERE player = $1 AND period LIKE 'd%'",
             {leader});
    for (const char* period : {"week", "day"}) {
        nlohmann::json b =
            players[0]
                ->get(std::string("/v1/boards/arcade?period=") + period + "&player=" + leader)
                .json();
        ASSERT_EQ(b["top"].size(), 6u) << period;
        EXPECT_EQ(b["top"][0]["player"], top[1]["player"]);
        EXPECT_TRUE(b["me"].is_null()) << "no game of the leader's in this period";
    }
    EXPECT_EQ(players[0]->get("/v1/boards/arcade?period=all").json()["top"][0]["player"], leader);
    EXPECT_EQ(players[0]->get("/v1/boards/arcade?period=year").status, 400);
}

// Achievements are unlocked on the server from the verified best: a player whose verified
// Arcade best stands at the first threshold gets "skilled" when the next game is ranked.
TEST(Boards, AchievementsFollowTheVerifiedBest) {
    TestDatabase db;
    RunningServer server(db.conninfo());
    SignedClient me(server.port(), mv::Identity::generate());
    ASSERT_EQ(me.registerAs("Plum").status, 200);
    const std::string path = "/v1/players/" + me.identity().playerId() + "/achievements";
    BotGame g = playBotGame(2, 43);
    const std::string first = mv::randomHex16();
    ASSERT_EQ(me.submit(first, "arcade", g.peak, g.text(), app::kRulesVersion).status, 202);
    ASSERT_EQ(awaitVerdict(me, first).json()["status"], "ranked");
    EXPECT_TRUE(me.get(path).json()["achievements"].empty()) << "the bot is far below 5000";

    const ModeInfo* arcade = modeForScene(2);
    Connection sql(db.conninfo());
    sql.exec("UPDATE bests SET score = $1 WHERE player = $2 AND period = 'all'",
             {std::to_string(arcade->firstThreshold), me.identity().playerId()});
    BotGame h = playBotGame(2, 44);
    const std::string second = mv::randomHex16();
    ASSERT_EQ(me.submit(second, "arcade", h.peak, h.text(), app::kRulesVersion).status, 202);
    ASSERT_EQ(awaitVerdict(me, second).json()["status"], "ranked");
    nlohmann::json list = me.get(path).json()["achievements"];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["name"], arcade->firstAchievement);
}

// No state in the server: a game sent to one server, whose verifiers are off, is verified by
// another on the same database, and both show the same board.
TEST(Boards, TwoServersShareOneDatabase) {
    TestDatabase db;
    ServerConfig front;
    front.verifiers = 0;
    RunningServer a(db.conninfo(), front);
    RunningServer b(db.conninfo());
    SignedClient viaA(a.port(), mv::Identity::generate());
    ASSERT_EQ(viaA.registerAs("Lemon").status, 200);
    BotGame g = playBotGame(3, 45);
    const std::string game = mv::randomHex16();
    ASSERT_EQ(viaA.submit(game, "relax", g.peak, g.text(), app::kRulesVersion).status, 202);
    ASSERT_EQ(awaitVerdict(viaA, game).json()["status"], "ranked");
    SignedClient viaB(b.port(), mv::Identity::generate());
    EXPECT_EQ(viaA.get("/v1/boards/relax").body, viaB.get("/v1/boards/relax").body);
}

} // namespace
} // namespace boards::test
