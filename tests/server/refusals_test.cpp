// Bad input to the board server: each request is refused with its status and a reason the
// player can read, and the board stays as it was.

#include "board_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace boards::test {
namespace {

// Sends deliberately bad input to a running board server over HTTP and checks the status, the
// wording of the reason and that the board bodies stay the same. The helpers build request bodies
// and altered replays from bot games that the suite plays once and shares between its tests.
// Requests refused on arrival are judged by their immediate reply, while those that only the
// verifier can refuse get 202 first and are followed to their verdict. Each test starts its own
// database and server, so the limits it sets do not reach the other tests.
int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Builds the body as text so that a test can hand it to post() with its own nonce, timestamp,
// player id or forged signature. The rules default to the current version, which leaves a case
// with only the fault it is about.
std::string gameBody(const std::string& game, const std::string& mode, int64_t score,
                     const std::string& replay, const std::string& rules = app::kRulesVersion) {
    return nlohmann::json{
        {"game", game}, {"mode", mode}, {"rules", rules}, {"score", score}, {"replay", replay}}
        .dump();
}

// The same game with its pointer moved: the same header, another game.
std::string tampered(const BotGame& g) {
    // Works on a copy, because the bot game is shared by the whole suite and its own replay must
    // stay playable.
    app::Replay r = g.replay;
    for (mv::InputState& f : r.frames)
        f.pointer.x += 90.0f;
    return app::replayText(r);
}

std::string overBudget(const BotGame& g) {
    app::Replay r = g.replay;
    // Comes to 10801 frames, padded with copies of the last one, so the bot game needs at least
    // one frame for back() to be valid.
    r.frames.resize(static_cast<size_t>(60 * 60 * 3 + 1), r.frames.back());
    return app::replayText(r);
}

class Refusals : public ::testing::Test {
  protected:
    // GoogleTest calls this once before the first test of the suite, so the bot games are played
    // once and not again for each test. The pointers have to be static for that, and
    // TearDownTestSuite frees them.
    static void SetUpTestSuite() {
        arcade_ = new BotGame(playBotGame(2, 51));
        classic_ = new BotGame(playBotGame(1, 52));
    }
    static void TearDownTestSuite() {
        delete arcade_;
        delete classic_;
    }
    static BotGame* arcade_;
    static BotGame* classic_;
};
BotGame* Refusals::arcade_ = nullptr;
BotGame* Refusals::classic_ = nullptr;

TEST_F(Refusals, EachBadRequestGetsItsStatusAndReasonAndTheBoardStaysAsItWas) {
    TestDatabase db;
    ServerConfig c;
    // 524288 bytes. The case over the size limit sends one byte more, while the replay over the
    // frame budget has to fit inside, or it would get 413 instead of its 422.
    c.bodyLimit = 512 * 1024;
    RunningServer server(db.conninfo(), c);
    SignedClient me(server.port(), mv::Identity::generate());
    SignedClient other(server.port(), mv::Identity::generate());
    ASSERT_EQ(me.registerAs("Peach").status, 200);
    ASSERT_EQ(other.registerAs("Pear").status, 200);
    // One ranked game, so that "unchanged" means something.
    const std::string ranked = mv::randomHex16();
    // The peak of the bot game is the score its replay plays to, so this claim is one the verifier
    // ranks. The 202 only means that the game was accepted for a hearing.
    ASSERT_EQ(
        me.submit(ranked, "arcade", arcade_->peak, arcade_->text(), app::kRulesVersion).status,
        202);
    ASSERT_EQ(awaitVerdict(me, ranked).json()["status"], "ranked");
    // Read only after the verdict, so that the snapshot already holds the ranked game and the
    // comparison at the end is not upset by its arrival.
    const std::string boardBefore = me.get("/v1/boards/arcade").body;
    const std::string classicBefore = me.get("/v1/boards/classic").body;

    const std::string good = arcade_->text();
    // This nonce is spent here on a good game. The "reused nonce" case then sends the same body
    // with the same nonce, which makes the repetition its only fault.
    const std::string reused = mv::randomHex16();
    const std::string reusedBody = gameBody(mv::randomHex16(), "arcade", arcade_->peak, good);
    ASSERT_EQ(me.post("/v1/games", reusedBody, {.nonce = reused}).status, 202);

    struct Case {
        const char* what;
        std::function<Reply()> send;
        int status;
        const char* reason;
    };
    // The lambdas capture by reference and run in the loop below, while the server, the clients
    // and the strings are still alive. Each reason is a fragment looked for in the reply's error
    // text, so the full sentence may be reworded around it.
    const std::vector<Case> cases = {
        {"forged signature",
         [&] {
             // A fresh game id rules out a clash of ids as the cause. The claimed score of 1 plays
             // no part, since the request is refused before any verdict.
             return me.post("/v1/games", gameBody(mv::randomHex16(), "arcade", 1, good),
                            {.forge = true});
         },
         401, "signature"},
        {"reused nonce", [&] { return me.post("/v1/games", reusedBody, {.nonce = reused}); }, 409,
         "already sent"},
        {"stale timestamp",
         [&] {
             return me.post("/v1/games", gameBody(mv::randomHex16(), "arcade", 1, good),
                            {.timestamp = nowSeconds() - 3600});
         },
         401, "timestamp"},
        {"another player's id",
         [&] {
             // Signed with the key of one player but sent under the id of the other, so the
             // signature does not fit the id it claims.
             return me.post("/v1/games", gameBody(mv::randomHex16(), "arcade", 1, good),
                            {.player = other.identity().playerId()});
         },
         401, "signature"},
        {"an unknown player",
         [&] {
             // Has a valid key but never registers, so the reason tells the player to do that.
             SignedClient stranger(server.port(), mv::Identity::generate());
             return stranger.submit(mv::randomHex16(), "arcade", 1, good, app::kRulesVersion);
         },
         401, "register"},
        {"replay of another mode",
         [&] {
             // The replay was played in arcade and is sent to classic, which is noticed on arrival
             // without waiting for the verifier.
             return me.submit(mv::randomHex16(), "classic", arcade_->peak, good,
                              app::kRulesVersion);
         },
         422, "another mode"},
        {"other rules",
         [&] {
             return me.submit(mv::randomHex16(), "arcade", arcade_->peak, good, "mervola-rules-0");
         },
         409, "other rules"},
        {"body over the size limit",
         [&] { return me.post("/v1/games", std::string(c.bodyLimit + 1, ' ')); }, 413,
         "size limit"},
        {"replay over the frame budget",
         [&] {
             return me.submit(mv::randomHex16(), "arcade", arcade_->peak, overBudget(*arcade_),
                              app::kRulesVersion);
         },
         422, "longer than"},
        {"damaged replay",
         [&] {
             return me.submit(mv::randomHex16(), "arcade", 1, "mervola-replay 1\nscene 2\n",
                              app::kRulesVersion);
         },
         422, "cannot be read"},
        {"malformed JSON", [&] { return me.post("/v1/games", "{\"game\": "); }, 400, "JSON"},
        {"a game without its fields", [&] { return me.post("/v1/games", "{}"); }, 400, "has"},
        {"another player's game id",
         [&] { return other.submit(ranked, "arcade", arcade_->peak, good, app::kRulesVersion); },
         409, "another player"},
        {"display name with control characters",
         [&] { return me.registerAs(std::string("Bad\x01Name")); }, 422, "letters, digits"},
        {"display name of 10 kB", [&] { return me.registerAs(std::string(10240, 'a')); }, 422,
         "2 to 20"},
        {"display name of one space inside", [&] { return me.registerAs(" Pad"); }, 422, "space"},
        {"unknown board", [&] { return me.get("/v1/boards/zen"); }, 404, "mode"},
    };
    // Uses EXPECT, so that one failing case does not hide those after it.
    for (const Case& k : cases) {
        Reply r = k.send();
        EXPECT_EQ(r.status, k.status) << k.what << ": " << r.body;
        EXPECT_NE(r.error().find(k.reason), std::string::npos) << k.what << ": " << r.body;
    }

    // Refused by the verifier: accepted for a hearing, then refused with the reason.
    struct Played {
        const char* what;
        std::string replay;
        int claimed;
        const char* reason;
    };
    // The last two claims lie just either side of the true score: with a peak of 100, a claim of
    // 101 is refused as above the replay and 99 as not the game's score. The tampered replay keeps
    // its header, so it is accepted and fails only when played.
    const std::vector<Played> played = {
        {"tampered input", tampered(*arcade_), arcade_->peak, "does not play back"},
        {"claimed score too high", good, arcade_->peak + 1, "above what the replay plays"},
        {"claimed score too low", good, arcade_->peak - 1, "not the game's score"},
    };
    for (const Played& p : played) {
        const std::string game = mv::randomHex16();
        Reply sent = me.submit(game, "arcade", p.claimed, p.replay, app::kRulesVersion);
        // Stops the test here, because without a 202 there is no verdict to wait for.
        ASSERT_EQ(sent.status, 202) << p.what << ": " << sent.body;
        Reply v = awaitVerdict(me, game);
        EXPECT_EQ(v.json()["status"], "refused") << p.what;
        // A missing reason reads as an empty string and fails this check instead of throwing.
        EXPECT_NE(v.json().value("reason", "").find(p.reason), std::string::npos)
            << p.what << ": " << v.body;
        EXPECT_EQ(me.get("/v1/games/" + game + "/replay").status, 404) << "only ranked games";
    }
    // The reused-nonce game was a good one: its rank changes nothing (same player, same score).
    EXPECT_EQ(me.get("/v1/boards/arcade").body, boardBefore);
    EXPECT_EQ(me.get("/v1/boards/classic").body, classicBefore);
}

// A client that sends its headers and part of its body, then nothing: cut off after the read
// timeout, not kept for good.
TEST_F(Refusals, ASlowClientIsCutOffAfterTheReadTimeout) {
    TestDatabase db;
    ServerConfig c;
    c.readTimeoutSeconds = 1;
    RunningServer server(db.conninfo(), c);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(server.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Announces 100000 bytes of body but carries only 8 of them, so the server is left waiting for
    // the rest.
    const std::string head = "POST /v1/games HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                             "application/json\r\nContent-Length: 100000\r\n\r\n{\"game\":";
    ASSERT_EQ(::send(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    const auto t0 = std::chrono::steady_clock::now();
    pollfd p{fd, POLLIN, 0};
    // poll() also reports a closed connection as readable, so 1 means either an answer or the end
    // of the stream. A result of 0 would mean that the server was still waiting after 5 seconds.
    ASSERT_EQ(::poll(&p, 1, 5000), 1) << "the server closed the connection";
    char buf[512];
    ssize_t got = ::recv(fd, buf, sizeof buf, 0);
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(waited, 3.0);
    // Closed without an answer, or answered with a client error: never taken as a game.
    if (got > 0) {
        // Looks for the space and first digit of a 4xx status line. A plain close gives 0 bytes
        // and a reset gives -1, and both skip this check.
        EXPECT_NE(std::string(buf, static_cast<size_t>(got)).find(" 4"), std::string::npos);
    }
    ::close(fd);
    Connection sql(db.conninfo());
    EXPECT_EQ(sql.exec("SELECT count(*) FROM games").integer(0, 0), 0);
}

// The requests must all fall in one counting minute, hence the wait: at second 55 it sleeps for 6
// s and goes on at second 1 of the next.
TEST_F(Refusals, RateLimitsPerPlayerAndPerAddress) {
    TestDatabase db;
    ServerConfig c;
    c.playerPerMinute = 3;
    c.addressPerMinute = 12;
    RunningServer server(db.conninfo(), c);
    // The counts are per minute of the clock: start well inside one.
    if (nowSeconds() % 60 > 50)
        std::this_thread::sleep_for(std::chrono::seconds(61 - nowSeconds() % 60));
    SignedClient me(server.port(), mv::Identity::generate());
    ASSERT_EQ(me.registerAs("Coconut").status, 200); // the player's first request
    std::vector<int> statuses;
    for (int i = 0; i < 3; ++i)
        statuses.push_back(me.registerAs("Coconut").status);
    // The first registration has used one of the three, so two more pass and the fourth request is
    // refused.
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 429}));
    EXPECT_NE(me.registerAs("Coconut").error().find("too many"), std::string::npos);
    // Another player from the same address goes on, until the address's own limit.
    SignedClient second(server.port(), mv::Identity::generate());
    EXPECT_EQ(second.registerAs("Orange").status, 200);
    int answered = 0;
    Reply last;
    // These reads still get 200 although this player is over its own limit, so only the address
    // limit ends the loop. The bound of 20 ends it if that limit never comes.
    for (int i = 0; i < 20 && (last = me.get("/v1/boards/arcade")).status == 200; ++i)
        ++answered;
    EXPECT_EQ(last.status, 429);
    // Five requests from the first player and one from the second came before, and the two refused
    // ones count as well. That leaves 6 of the 12.
    EXPECT_EQ(answered, 12 - 6) << "six requests came before";
}

} // namespace
} // namespace boards::test
