// The game as a client of the board server: the real game process, headless, with the bot
// playing, sends every finished game through its outbox; the server ranks each at the score of
// the game's local board row. With the server away the games wait in the outbox, and the next
// run sends them. --print-board prints the board the boards screen would show.

#include "app/Session.h"
#include "board_fixture.h"
#include "content/services_screens.h"
#include "engine/ui.h"
#include "state/modes.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>

namespace boards::test {
namespace {

namespace fs = std::filesystem;

struct Scratch {
    fs::path dir;
    Scratch() {
        std::string tmpl = (fs::temp_directory_path() / "mervola-client-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Runs the game with `args`; returns its exit code and its standard output.
std::pair<int, std::string> runGame(const std::string& args) {
    std::string cmd = std::string(MERVOLA_BINARY) + " " + args + " 2>/dev/null";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

void writeConfig(const fs::path& file, int port) {
    std::ofstream(file) << "[services]\nurl = \"http://127.0.0.1:" << port
                        << "\"\nname = \"Bot Player\"\n";
}

// The scores of the local board's rows of a board id, from the game's own file.
std::vector<long long> localRows(const fs::path& dataDir, const std::string& board) {
    std::vector<long long> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((dataDir / "games.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT score FROM scores WHERE board = ?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, board.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    std::sort(rows.begin(), rows.end());
    return rows;
}

int outboxCount(const fs::path& dataDir, const std::string& state) {
    int n = -1;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((dataDir / "outbox.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM outbox WHERE state = ?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, state.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

// The server's ranked scores of a mode, once no game is waiting for its verifier (20 s at most).
std::vector<long long> rankedScores(Connection& sql, const std::string& mode) {
    for (int i = 0; i < 400 && sql.exec("SELECT count(*) FROM jobs").integer(0, 0) > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Result r = sql.exec("SELECT score FROM games WHERE mode = $1 AND status = 'ranked' "
                        "ORDER BY score",
                        {mode});
    std::vector<long long> scores;
    for (int i = 0; i < r.rows(); ++i)
        scores.push_back(r.integer(i, 0));
    return scores;
}

TEST(GameClient, TheBotsGamesInTheRealGameAreRankedAtTheirLocalRowsScores) {
    TestDatabase db;
    RunningServer server(db.conninfo());
    Scratch s;
    writeConfig(s.dir / "online.toml", server.port());
    auto [code, out] =
        runGame("--headless --autoplay --scene 2 --frames 12000 --seed 5 --data-dir " +
                (s.dir / "data").string() + " --config " + (s.dir / "online.toml").string());
    ASSERT_EQ(code, 0);
    const std::vector<long long> local = localRows(s.dir / "data", "lb.arcade");
    ASSERT_GE(local.size(), 2u) << "the bot played two games or more";
    Connection sql(db.conninfo());
    EXPECT_EQ(rankedScores(sql, "arcade"), local) << "every game once, at its row's score";
    EXPECT_EQ(sql.exec("SELECT count(*) FROM games WHERE status <> 'ranked'").integer(0, 0), 0);
    EXPECT_EQ(sql.exec("SELECT name FROM players").text(0, 0), "Bot Player");

    // --print-board prints what the Everyone view shows: the player's best on top.
    auto [printed, line] = runGame("--print-board arcade --data-dir " + (s.dir / "data").string() +
                                   " --config " + (s.dir / "online.toml").string());
    ASSERT_EQ(printed, 0);
    nlohmann::json board = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(board.is_object()) << line;
    EXPECT_EQ(board["source"], "online");
    ASSERT_EQ(board["rows"].size(), 1u) << "one row per player";
    EXPECT_EQ(board["rows"][0]["score"], local.back());
    EXPECT_EQ(board["rows"][0]["name"], "Bot Player");
}

TEST(GameClient, GamesPlayedWhileTheServerIsAwayWaitInTheOutboxAndTheNextRunSendsThem) {
    TestDatabase db;
    Scratch s;
    // A port nothing listens on: bound here and not listened on, so that no other server
    // takes it meanwhile and a connection to it is refused.
    int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&addr), &len);
    const int port = ntohs(addr.sin_port);
    writeConfig(s.dir / "online.toml", port);
    const std::string data = (s.dir / "data").string();
    const std::string config = (s.dir / "online.toml").string();
    ASSERT_EQ(runGame("--headless --autoplay --scene 3 --frames 24000 --seed 6 --data-dir " + data +
                      " --config " + config)
                  .first,
              0);
    const std::vector<long long> local = localRows(s.dir / "data", "lb.relax");
    ASSERT_GE(local.size(), 2u);
    EXPECT_EQ(outboxCount(s.dir / "data", "waiting"), static_cast<int>(local.size()));
    auto [code, line] = runGame("--print-board relax --data-dir " + data + " --config " + config);
    EXPECT_EQ(code, 0);
    nlohmann::json offline = nlohmann::json::parse(line, nullptr, false);
    EXPECT_EQ(offline["source"], "local") << line;
    EXPECT_EQ(offline["rows"].size(), local.size());

    // The server is back on the same port; a short run of the menu drains the outbox.
    ::close(holder);
    ServerConfig c;
    c.port = port;
    c.conninfo = db.conninfo();
    c.verifierProgram = MERVOLA_BOARDS_BINARY;
    BoardServer server(c);
    std::thread serving([&] { server.run(); });
    ASSERT_EQ(runGame("--headless --frames 60 --data-dir " + data + " --config " + config).first,
              0);
    Connection sql(db.conninfo());
    EXPECT_EQ(rankedScores(sql, "relax"), local) << "every game once, at its row's score";
    EXPECT_EQ(outboxCount(s.dir / "data", "waiting"), 0);

    // Another run online sends nothing again, and today's board ranks the player at their best.
    ASSERT_EQ(runGame("--headless --frames 60 --data-dir " + data + " --config " + config).first,
              0);
    EXPECT_EQ(rankedScores(sql, "relax"), local);
    auto [printed, today] =
        runGame("--print-board relax --period day --data-dir " + data + " --config " + config);
    EXPECT_EQ(printed, 0);
    nlohmann::json online = nlohmann::json::parse(today, nullptr, false);
    EXPECT_EQ(online["source"], "online") << today;
    EXPECT_EQ(online["period"], "day") << today;
    ASSERT_EQ(online["rows"].size(), 1u) << today;
    EXPECT_EQ(online["rows"][0]["rank"], 1);
    EXPECT_EQ(online["rows"][0]["score"], local.back());
    EXPECT_EQ(online["rows"][0]["mine"], true);
    server.stop();
    serving.join();
}

} // namespace
} // namespace boards::test

namespace boards::test {
namespace {

std::vector<std::string> texts(mv::World& w) {
    std::vector<std::string> out;
    w.forEachObject([&](mv::GameObject& o) {
        if (auto* t = o.getComponent<mv::UiText>(); t && o.activeInHierarchy())
            out.push_back(t->text);
    });
    return out;
}

bool shows(mv::World& w, const std::string& what) {
    for (const std::string& t : texts(w))
        if (t.find(what) != std::string::npos) return true;
    return false;
}

// A text of the screen is exactly `what`.
bool showsText(mv::World& w, const std::string& what) {
    const std::vector<std::string> all = texts(w);
    return std::find(all.begin(), all.end(), what) != all.end();
}

bool showsTextSoon(app::Session& s, const std::string& what) {
    for (int i = 0; i < 1300; ++i) {
        if (showsText(s.world(), what)) return true;
        s.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    return false;
}

// Runs frames (20 s of them at most) until the screen shows `what`, or no longer shows it.
bool untilSoon(app::Session& s, const std::string& what, bool shown) {
    for (int i = 0; i < 1300; ++i) {
        if (shows(s.world(), what) == shown) return true;
        s.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    return false;
}

bool showsSoon(app::Session& s, const std::string& what) {
    return untilSoon(s, what, true);
}

// The boards screen of a game pointed at the server: "Everyone" shows each mode's top ten of
// all players, with Watch for the leader's game; with the server gone, one line says so and the
// device's own boards are there as before.
TEST(GameClient, TheBoardsScreensEveryoneViewShowsTheServersBoard) {
    TestDatabase db;
    auto server = std::make_unique<RunningServer>(db.conninfo());
    SignedClient rival(server->port(), mv::Identity::generate());
    ASSERT_EQ(rival.registerAs("Rival Cutter").status, 200);
    BotGame g = playBotGame(2, 61);
    const std::string game = mv::randomHex16();
    ASSERT_EQ(rival.submit(game, "arcade", g.peak, g.text(), app::kRulesVersion).status, 202);
    ASSERT_EQ(awaitVerdict(rival, game).json()["status"], "ranked");

    Scratch scratch;
    app::SessionDesc d;
    d.scene = 0;
    d.dataDir = (scratch.dir / "data").string();
    d.config.servicesUrl = "http://127.0.0.1:" + std::to_string(server->port());
    d.config.playerName = "Me Myself";
    app::Session s(std::move(d));
    s.gameServices().reportScore("leaderboard_mervola_arcade", 12);
    s.frame();
    std::string watched;
    mv::setReplayWatch({.watchText = [&](int, std::string text) { watched = std::move(text); }});
    mv::showLeaderboardScreen(s.world());
    s.frame();
    EXPECT_TRUE(shows(s.world(), "1.  12")) << "this device's board first";
    mv::UiButton* everyone = mv::findButton(s.world(), "Everyone");
    ASSERT_NE(everyone, nullptr);
    everyone->click();
    s.frame();
    EXPECT_TRUE(showsSoon(s, "1.  Rival Cutter")) << ::testing::PrintToString(texts(s.world()));
    EXPECT_TRUE(shows(s.world(), std::to_string(g.peak)));
    EXPECT_FALSE(shows(s.world(), "1.  12"));
    // The period switch shows each period's own rows: the rival's week's and day's bests are
    // set apart from the all-time one by hand.
    Connection sql(db.conninfo());
    sql.exec("UPDATE bests SET score = 3 WHERE period LIKE 'd%'");
    sql.exec("UPDATE bests SET score = 4 WHERE period LIKE 'w%'");
    const std::string peak = std::to_string(g.peak);
    for (auto [button, score] : {std::pair{"Today", "3"}, {"This week", "4"}, {"All time", ""}}) {
        mv::findButton(s.world(), button)->click();
        s.frame();
        const std::string shown = *score ? score : peak;
        EXPECT_TRUE(showsTextSoon(s, shown))
            << button << ::testing::PrintToString(texts(s.world()));
        EXPECT_TRUE(shows(s.world(), "1.  Rival Cutter")) << button;
        for (const std::string& other : {std::string("3"), std::string("4"), peak})
            EXPECT_TRUE(other == shown || !showsText(s.world(), other)) << button << other;
    }
    ASSERT_TRUE(showsSoon(s, "Watch")) << "the leader's replay is fetched with the board";
    mv::UiButton* watch = mv::findButton(s.world(), "Watch best 2");
    ASSERT_NE(watch, nullptr);
    watch->click();
    s.frame();
    EXPECT_EQ(watched, g.text());
    mv::setReplayWatch({});

    server.reset(); // the server goes away
    mv::showLeaderboardScreen(s.world());
    EXPECT_TRUE(showsSoon(s, "cannot be reached"));
    mv::findButton(s.world(), "This device")->click();
    s.frame();
    EXPECT_TRUE(shows(s.world(), "1.  12"));
    EXPECT_TRUE(shows(s.world(), "cannot be reached"));
}

bool goneSoon(app::Session& s, const std::string& what) {
    return untilSoon(s, what, false);
}

// The achievement screen of a game pointed at the server shows the server's verdicts in a
// column beside the device's own; with the server gone it is the device's alone again.
TEST(GameClient, TheAchievementScreenShowsTheServersVerdictsBesideTheDevicesOwn) {
    TestDatabase db;
    auto server = std::make_unique<RunningServer>(db.conninfo());
    Scratch scratch;
    const fs::path data = scratch.dir / "data";
    fs::create_directories(data);
    // The game's own key, made before it starts: the server unlocks "skilled" for this player.
    std::string error;
    std::optional<mv::Identity> me =
        mv::Identity::openOrCreate((data / "identity.key").string(), error);
    ASSERT_TRUE(me) << error;
    SignedClient client(server->port(), *me);
    ASSERT_EQ(client.registerAs("Me Myself").status, 200);
    const ModeInfo* arcade = modeForScene(2);
    Connection sql(db.conninfo());
    sql.exec("INSERT INTO achievements (player, name, unlocked_at) "
             "VALUES ($1, $2, '2026-03-04 05:06+00')",
             {me->playerId(), arcade->firstAchievement});

    app::SessionDesc d;
    d.scene = 0;
    d.dataDir = data.string();
    d.config.servicesUrl = "http://127.0.0.1:" + std::to_string(server->port());
    d.config.playerName = "Me Myself";
    app::Session s(std::move(d));
    s.frame();
    mv::showAchievementScreen(s.world());
    s.frame();
    ASSERT_TRUE(showsSoon(s, "Online")) << ::testing::PrintToString(texts(s.world()));
    const std::vector<std::string> shown = texts(s.world());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "2026-03-04"), 1)
        << "the server's unlock and its date: " << ::testing::PrintToString(shown);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "locked"), 5) << "the others, online";
    EXPECT_TRUE(shows(s.world(), "best 0 / " + std::to_string(arcade->firstThreshold)))
        << "this device's own progress beside it";

    server.reset(); // the server goes away: the screen is this device's alone
    EXPECT_TRUE(goneSoon(s, "Online")) << ::testing::PrintToString(texts(s.world()));
    EXPECT_FALSE(shows(s.world(), "2026-03-04"));
    EXPECT_FALSE(shows(s.world(), "This device"));
    EXPECT_TRUE(shows(s.world(), "best 0 / " + std::to_string(arcade->firstThreshold)));
}

} // namespace
} // namespace boards::test
