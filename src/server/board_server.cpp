/*
 * Serves the score boards over HTTP from a PostgreSQL database. Handlers check what they can
 * without the database, then go through withDb, which lends a connection, counts the request
 * against its address and turns database errors into answers; registrations and submitted games
 * must also pass authenticate. A submitted game is stored as queued together with a job, and its
 * outcome is read later by its id. The constructor prepares the schema and binds the port, run()
 * listens until stop() is called, and a sweeper thread clears out old nonces and rate counts
 * meanwhile.
 */
#include "server/board_server.h"

#include "app/Replay.h"
#include "app/rules_version.h"
#include "backends/sodium/identity.h"
#include "server/pg.h"
#include "server/schema.h"
#include "server/verifier.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <httplib.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>
#include <variant>

namespace boards {

using nlohmann::json;

// Returns the reason for a refusal, or an empty string when the name is accepted. The length is
// checked first, so front() and back() below have a character to look at. Sizes are in bytes,
// which equals characters here because only ASCII passes the loop.
std::string checkDisplayName(const std::string& name) {
    if (name.size() < 2 || name.size() > 20) return "a display name has 2 to 20 characters";
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_' || c == '.';
        if (!ok)
            return "a display name holds only letters, digits, spaces and - _ . (no other "
                   "characters)";
    }
    if (name.front() == ' ' || name.back() == ' ')
        return "a display name neither starts nor ends with a space";
    return {};
}

namespace {

// A refusal: the status and the reason the client shows.
struct Refusal {
    int status;
    std::string reason;
};

void answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void refuse(httplib::Response& res, const Refusal& r) {
    answer(res, r.status, {{"error", r.reason}});
}

// Only lower-case digits pass, so an id or key has a single spelling and can be compared as text,
// here and in the database.
bool isHex(const std::string& s, size_t n) {
    if (s.size() != n) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The system clock, because the result is compared with timestamps that clients send; a steady
// clock has no relation to Unix time.
int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Returns an SQL expression, not a value, so the period is worked out from the database's clock.
// PostgreSQL weeks start on Monday: on a Wednesday the week key holds the date of the Monday
// before, the day key that Wednesday's date. The letter in front keeps the two apart on a Monday,
// when both dates are the same. An unknown period gives nullptr, which the caller must check
// before building its query.
const char* periodKeySql(const std::string& period) {
    if (period == "all") return "'all'";
    if (period == "week") return "'w' || to_char(date_trunc('week', now()), 'YYYY-MM-DD')";
    if (period == "day") return "'d' || to_char(date_trunc('day', now()), 'YYYY-MM-DD')";
    return nullptr;
}

// Expects the columns in the order board() selects them: player, name, score, game. The rank is
// not a column; the caller derives it from the row's position.
json rowJson(const Result& r, int i, long long rank) {
    return {{"rank", rank},
            {"player", r.text(i, 0)},
            {"name", r.text(i, 1)},
            {"score", r.integer(i, 2)},
            {"game", r.text(i, 3)}};
}

} // namespace

struct BoardServer::Impl {
    ServerConfig config;
    Pool pool;
    httplib::Server http;
    // Empty until run() creates it.
    std::unique_ptr<Verifiers> verifiers;
    int port = 0;
    // Ends sweep(). run() sets it under sweepMutex once the listener has returned.
    std::atomic<bool> stopping{false};
    // stopAsked is set by stop() and never cleared, so a stopped server does not listen again.
    // serving is true from the start of run() until its threads are wound up; stop() reads it to
    // know whether waiting makes sense.
    std::atomic<bool> stopAsked{false}, serving{false};
    std::mutex sweepMutex;
    std::condition_variable sweepWake;

    // The pool reads config, not the moved-from c, so config must stay declared before pool:
    // members are initialised in the order of their declaration.
    explicit Impl(ServerConfig c)
        : config(std::move(c)), pool(config.conninfo, config.dbConnections) {}

    // Counts a request against `bucket` in the current minute; a refusal past `limit`.
    std::optional<Refusal> overLimit(Connection& db, const std::string& bucket, int limit) {
        // Insert and increment are one statement, so requests arriving at once on several
        // connections each get their own count back. The minute is Unix time divided by 60, so
        // counting starts afresh at each full minute.
        Result r = db.exec("INSERT INTO rate_counts (bucket, minute, hits) VALUES ($1, $2, 1) "
                           "ON CONFLICT (bucket, minute) DO UPDATE "
                           "SET hits = rate_counts.hits + 1 RETURNING hits",
                           {bucket, std::to_string(unixNow() / 60)});
        // With a limit of 3, the third request of a minute passes and the fourth is refused.
        // Refused requests are counted too.
        if (r.integer(0, 0) > limit)
            return Refusal{429, "too many requests; try again in a minute"};
        return std::nullopt;
    }

    // The guards of a signed request: its timestamp, its player, its signature, its nonce and
    // the player's rate. `key` is the key that must have signed it: the stored one, or the one
    // a registration brings. Returns the player id.
    std::variant<std::string, Refusal> authenticate(Connection& db, const httplib::Request& req,
                                                    const std::string& claimedKey) {
        // The order of the checks matters: format and clock come before any query, and the nonce
        // and the player's count are touched only after the signature holds. A request with a
        // wrong signature therefore uses up neither of them.
        const std::string player = req.get_header_value("X-Mervola-Player");
        const std::string time = req.get_header_value("X-Mervola-Time");
        const std::string nonce = req.get_header_value("X-Mervola-Nonce");
        const std::string signature = req.get_header_value("X-Mervola-Signature");
        if (!isHex(player, 32) || !isHex(nonce, 32) || !isHex(signature, 128) || time.empty() ||
            time.size() > 12 || time.find_first_not_of("0123456789") != std::string::npos)
            return Refusal{401, "the request is not signed"};
        // At most 12 digits got this far, so stoll neither fails nor overflows.
        const int64_t stamp = std::stoll(time);
        // The limit itself still passes, in both directions: with a skew of 300 seconds, a stamp
        // 300 seconds off is accepted and one 301 off is refused.
        if (std::llabs(stamp - unixNow()) > config.clockSkewSeconds)
            return Refusal{401, "the request's timestamp is too far from the server's clock"};
        std::string key = claimedKey;
        // An empty claimedKey means the player must already be registered. A registration has no
        // stored key to rely on, so there the id must be the one playerIdOf gives for the key it
        // brings.
        if (key.empty()) {
            Result r = db.exec("SELECT public_key FROM players WHERE id = $1", {player});
            if (r.rows() == 0) return Refusal{401, "unknown player; register first"};
            key = r.text(0, 0);
        } else if (mv::playerIdOf(key) != player) {
            return Refusal{401, "the player id is not the one of the key"};
        }
        // Method, path, time, nonce and body are all signed, so a signature made for one request
        // does not fit another route or a changed body.
        if (!mv::verifySignature(key, mv::signedText(req.method, req.path, stamp, nonce, req.body),
                                 signature))
            return Refusal{401, "the signature does not match the player's key"};
        // Nonces are kept as long as a timestamp is accepted, so a request cannot be sent twice.
        Result fresh = db.exec("INSERT INTO nonces (player, nonce) VALUES ($1, $2) "
                               "ON CONFLICT DO NOTHING",
                               {player, nonce});
        // The insert does nothing when this player has used the nonce before, and then affects no
        // row. Letting the database decide also settles two copies arriving at once. The nonce
        // stays spent even if the rate check below refuses, so a retry has to be signed with a new
        // one.
        if (fresh.affected() == 0)
            return Refusal{409, "this request was already sent (nonce used)"};
        if (auto r = overLimit(db, "player:" + player, config.playerPerMinute)) return *r;
        return player;
    }

    // Runs a handler with a connection, answering 503 while the database cannot be reached.
    template <class F> void withDb(const httplib::Request& req, httplib::Response& res, F f) {
        // Only DbError is handled here; other exceptions reach the handler set in routes(). The
        // address is counted before f runs, so requests that f refuses count as well.
        try {
            Pool::Lease db = pool.borrow();
            if (auto r = overLimit(*db, "address:" + req.remote_addr, config.addressPerMinute))
                return refuse(res, *r);
            f(*db);
        } catch (const DbError& e) {
            // An unreachable database is passing trouble, so the client is told when to try again.
            // For other database errors the detail goes to stderr and the client gets a general
            // message.
            if (e.unavailable) {
                res.set_header("Retry-After", "5");
                return refuse(res, {503, "the boards are unavailable; try again later"});
            }
            std::fprintf(stderr, "mervola-boards: %s\n", e.what());
            refuse(res, {500, "the server failed"});
        }
    }

    // With exceptions switched off, the parser returns a discarded value for malformed text. When
    // this returns nullopt the refusal has already been written, so callers just return.
    static std::optional<json> parseBody(const httplib::Request& req, httplib::Response& res) {
        json body = json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) {
            refuse(res, {400, "the body is not a JSON object"});
            return std::nullopt;
        }
        return body;
    }

    void registerPlayer(const httplib::Request& req, httplib::Response& res) {
        auto body = parseBody(req, res);
        if (!body) return;
        // The body is mutable here, so indexing a missing key adds a null, which is not a string
        // and is refused like a wrong type.
        if (!(*body)["key"].is_string() || !(*body)["name"].is_string())
            return refuse(res, {400, "a registration has \"key\" and \"name\""});
        const std::string key = (*body)["key"], name = (*body)["name"];
        if (!isHex(key, 64)) return refuse(res, {400, "\"key\" is not an Ed25519 public key"});
        if (std::string why = checkDisplayName(name); !why.empty()) return refuse(res, {422, why});
        withDb(req, res, [&](Connection& db) {
            auto who = authenticate(db, req, key);
            if (auto* r = std::get_if<Refusal>(&who)) return refuse(res, *r);
            const std::string& player = std::get<std::string>(who);
            // The id follows from the key, so a conflict means that the same player registers
            // again: this is how a name is changed. The key and the id stay as they were.
            db.exec("INSERT INTO players (id, public_key, name) VALUES ($1, $2, $3) "
                    "ON CONFLICT (id) DO UPDATE SET name = excluded.name",
                    {player, key, name});
            answer(res, 200, {{"player", player}, {"name", name}});
        });
    }

    void submitGame(const httplib::Request& req, httplib::Response& res) {
        auto body = parseBody(req, res);
        if (!body) return;
        const json& b = *body;
        // b is const, and indexing a const object with a missing key is not allowed, so contains()
        // must come before each lookup.
        if (!b.contains("game") || !b["game"].is_string() || !b.contains("mode") ||
            !b["mode"].is_string() || !b.contains("rules") || !b["rules"].is_string() ||
            !b.contains("score") || !b["score"].is_number_integer() || !b.contains("replay") ||
            !b["replay"].is_string())
            return refuse(res, {400, "a game has \"game\", \"mode\", \"rules\", \"score\" and "
                                     "\"replay\""});
        const std::string game = b["game"], mode = b["mode"], rules = b["rules"];
        // A reference spares a copy of the longest field. It stays valid in the lambda below
        // because withDb runs it before returning, while body still exists.
        const std::string& replay = b["replay"].get_ref<const std::string&>();
        const long long claimed = b["score"];
        if (!isHex(game, 32)) return refuse(res, {400, "\"game\" is 32 hex digits"});
        // Scene 0 stands for an unknown mode. The number is compared with the replay's own scene
        // further down.
        const int scene = app::sceneOfMode(mode);
        if (!scene) return refuse(res, {422, "no such mode: " + mode.substr(0, 20)});
        // An unsigned JSON number too large for long long turns negative in the conversion, so the
        // lower bound refuses it as well: 18446744073709551615 arrives as -1.
        if (claimed < 0 || claimed > 1000000000) return refuse(res, {422, "no such score"});
        withDb(req, res, [&](Connection& db) {
            auto who = authenticate(db, req, {});
            if (auto* r = std::get_if<Refusal>(&who)) return refuse(res, *r);
            const std::string& player = std::get<std::string>(who);
            // A game sent again (the answer was lost) gets the answer of the first time.
            Result known =
                db.exec("SELECT player, status, reason, score FROM games WHERE id = $1", {game});
            if (known.rows()) {
                if (known.text(0, 0) != player)
                    return refuse(res, {409, "another player's game has this id"});
                return answer(res, 200, statusJson(game, known, 0));
            }
            // This comes after the lookup of a known game, so a game sent again still gets its
            // stored answer when the server has moved to other rules since.
            if (rules != app::kRulesVersion)
                return refuse(res, {409, "the game was played under other rules (" +
                                             rules.substr(0, 40) + "); this server plays " +
                                             app::kRulesVersion});
            std::string why;
            std::optional<app::Replay> r = app::parseReplay(replay, why);
            if (!r) return refuse(res, {422, "the replay cannot be read: " + why});
            if (r->scene != scene)
                return refuse(res, {422, "the replay is a game of another mode"});
            if (static_cast<long>(r->frames.size()) > frameBudget(mode))
                return refuse(res, {422, "the replay is longer than a " + mode + " game may be (" +
                                             std::to_string(r->frames.size()) + " frames)"});
            // The game and its job are written in one transaction, so no game is left queued
            // without a job to work on it.
            Transaction t(db);
            Result added = db.exec(
                "INSERT INTO games (id, player, mode, rules, claimed, replay, frames, status) "
                "VALUES ($1, $2, $3, $4, $5, $6, $7, 'queued') ON CONFLICT (id) DO NOTHING",
                {game, player, mode, rules, std::to_string(claimed), replay,
                 std::to_string(r->frames.size())});
            // No row was added, so the id was taken after the lookup above. PostgreSQL makes the
            // insert wait for a competing one to finish, so the row can be read by now.
            if (added.affected() == 0) {
                // The same game, sent twice at once: the other request queued it.
                t.commit();
                // The owner is checked again, since the competing request may have come from
                // another player.
                Result again = db.exec(
                    "SELECT player, status, reason, score FROM games WHERE id = $1", {game});
                if (again.rows() && again.text(0, 0) != player)
                    return refuse(res, {409, "another player's game has this id"});
                return answer(res, 200, {{"game", game}, {"status", "queued"}});
            }
            db.exec("INSERT INTO jobs (game) VALUES ($1)", {game});
            t.commit();
            // 202 says that the game is accepted but not yet judged; the client asks for the
            // outcome at the game's own address.
            answer(res, 202, {{"game", game}, {"status", "queued"}});
        });
    }

    // Needs the columns player, status, reason, score in this order. Column 0 is left to the
    // caller, which may have to compare it. Reason and score are left out while they are null, so
    // a client must not count on them.
    static json statusJson(const std::string& game, const Result& r, int row) {
        json j = {{"game", game}, {"status", r.text(row, 1)}};
        if (!r.null(row, 2)) j["reason"] = r.text(row, 2);
        if (!r.null(row, 3)) j["score"] = r.integer(row, 3);
        return j;
    }

    void gameStatus(const httplib::Request& req, httplib::Response& res) {
        // The route's pattern lets through exactly 32 lower-case hex digits, so the id needs no
        // further check.
        const std::string game = req.matches[1];
        withDb(req, res, [&](Connection& db) {
            Result r =
                db.exec("SELECT player, status, reason, score FROM games WHERE id = $1", {game});
            if (!r.rows()) return refuse(res, {404, "no such game"});
            answer(res, 200, statusJson(game, r, 0));
        });
    }

    void gameReplay(const httplib::Request& req, httplib::Response& res) {
        const std::string game = req.matches[1];
        withDb(req, res, [&](Connection& db) {
            // A game that exists but is not ranked gives the same 404 as an unknown id.
            Result r =
                db.exec("SELECT replay FROM games WHERE id = $1 AND status = 'ranked'", {game});
            if (!r.rows()) return refuse(res, {404, "no ranked game has this id"});
            res.status = 200;
            res.set_content(r.text(0, 0), "text/plain");
        });
    }

    void board(const httplib::Request& req, httplib::Response& res) {
        const std::string mode = req.matches[1];
        const std::string period = req.has_param("period") ? req.get_param_value("period") : "all";
        const std::string me = req.has_param("player") ? req.get_param_value("player") : "";
        const char* key = periodKeySql(period);
        if (!app::sceneOfMode(mode)) return refuse(res, {404, "no such mode"});
        if (!key) return refuse(res, {400, "the period is all, week or day"});
        if (!me.empty() && !isHex(me, 32)) return refuse(res, {400, "no such player id"});
        withDb(req, res, [&](Connection& db) {
            // key is one of the fixed texts from periodKeySql, which is why it may be joined into
            // the SQL; what the client sent goes in as parameters. Every query below uses this
            // condition, so mode must remain $1.
            const std::string where = std::string("b.mode = $1 AND b.period = ") + key;
            const std::string cols = "SELECT b.player, p.name, b.score, b.game FROM bests b "
                                     "JOIN players p ON p.id = b.player WHERE ";
            // Equal scores are ordered by the earlier time and then by player id, so no two rows
            // tie and every row has one definite rank.
            Result top =
                db.exec(cols + where + " ORDER BY b.score DESC, b.at, b.player LIMIT 10", {mode});
            json out = {{"mode", mode}, {"period", period}, {"top", json::array()}};
            for (int i = 0; i < top.rows(); ++i)
                out["top"].push_back(rowJson(top, i, i + 1));
            // Stays null when no player was asked for or the player has no best in this period.
            out["me"] = nullptr;
            if (!me.empty()) {
                // The player's row, its rank (rows ahead of it, plus one), and two on each side.
                Result mine = db.exec("SELECT b.score, b.at FROM bests b WHERE " + where +
                                          " AND b.player = $2",
                                      {mode, me});
                if (mine.rows()) {
                    const std::string score = mine.text(0, 0), at = mine.text(0, 1);
                    // These two conditions spell out the ORDER BY of the top list, split at the
                    // player's own row. Change the order there and both must change with it, or
                    // ranks and neighbours no longer agree with the list.
                    const std::string ahead = " AND (b.score > $2 OR (b.score = $2 AND (b.at < $3 "
                                              "OR (b.at = $3 AND b.player < $4))))";
                    const std::string behind = " AND (b.score < $2 OR (b.score = $2 AND (b.at > $3 "
                                               "OR (b.at = $3 AND b.player > $4))))";
                    Result rank = db.exec("SELECT count(*) FROM bests b WHERE " + where + ahead,
                                          {mode, score, at, me});
                    const long long myRank = rank.integer(0, 0) + 1;
                    // Sorted in reverse, so that LIMIT 2 keeps the two rows nearest to the player
                    // rather than the top two of the board.
                    Result above = db.exec(cols + where + ahead +
                                               " ORDER BY b.score ASC, b.at DESC, b.player DESC "
                                               "LIMIT 2",
                                           {mode, score, at, me});
                    Result self = db.exec(cols + where + " AND b.player = $2", {mode, me});
                    Result below = db.exec(cols + where + behind +
                                               " ORDER BY b.score DESC, b.at, b.player LIMIT 2",
                                           {mode, score, at, me});
                    json around = json::array();
                    // Walking backwards restores best-first order. For rank 5, row 1 comes first
                    // with rank 5 - 1 - 1 = 3, then row 0 with rank 4; the player follows with 5,
                    // and the rows below get 6 and 7. The leader has no rows above, so the list
                    // then starts with the player.
                    for (int i = above.rows() - 1; i >= 0; --i)
                        around.push_back(rowJson(above, i, myRank - 1 - i));
                    around.push_back(rowJson(self, 0, myRank));
                    for (int i = 0; i < below.rows(); ++i)
                        around.push_back(rowJson(below, i, myRank + 1 + i));
                    out["me"] = {
                        {"rank", myRank}, {"score", std::stoll(score)}, {"around", around}};
                }
            }
            answer(res, 200, out);
        });
    }

    void achievements(const httplib::Request& req, httplib::Response& res) {
        const std::string player = req.matches[1];
        withDb(req, res, [&](Connection& db) {
            // A player without achievements, or one who is not registered, gets an empty list
            // rather than a 404.
            Result r = db.exec("SELECT name, to_char(unlocked_at, 'YYYY-MM-DD HH24:MI') FROM "
                               "achievements WHERE player = $1 ORDER BY unlocked_at, name",
                               {player});
            json list = json::array();
            for (int i = 0; i < r.rows(); ++i)
                list.push_back({{"name", r.text(i, 0)}, {"unlocked", r.text(i, 1)}});
            answer(res, 200, {{"player", player}, {"achievements", list}});
        });
    }

    // Old nonces and rate counts go; any server may do it, doing it twice does no harm.
    void sweep() {
        // The lock is given up only while waiting, so run() cannot set stopping in the middle of a
        // sweep; it waits for that sweep to end.
        std::unique_lock lock(sweepMutex);
        while (!stopping) {
            // An early wake-up without a stop only means an earlier sweep.
            sweepWake.wait_for(lock, std::chrono::seconds(30));
            if (stopping) break;
            try {
                Pool::Lease db = pool.borrow();
                // Twice the skew, because a stamp may lie that far ahead: with 300 seconds, a
                // request stamped 300 seconds in the future is accepted now and would still pass
                // the clock check 600 seconds later. Deleting its nonce sooner would let it
                // through again.
                db->exec("DELETE FROM nonces WHERE seen_at < now() - make_interval(secs => $1)",
                         {std::to_string(2 * config.clockSkewSeconds)});
                // Only the current minute is ever counted against. In minute 1000 this deletes
                // rows below 998, which leaves some room for servers whose clocks differ a little.
                db->exec("DELETE FROM rate_counts WHERE minute < $1",
                         {std::to_string(unixNow() / 60 - 2)});
            } catch (const DbError&) {
                // Tried again at the next sweep.
            }
        }
    }

    void routes() {
        // The HTTP library takes ownership of the pool created here.
        http.new_task_queue = [n = config.httpThreads] { return new httplib::ThreadPool(n); };
        http.set_payload_max_length(config.bodyLimit);
        http.set_read_timeout(config.readTimeoutSeconds, 0);
        http.set_write_timeout(config.readTimeoutSeconds, 0);
        http.set_keep_alive_timeout(config.readTimeoutSeconds);
        http.set_exception_handler(
            [](const httplib::Request&, httplib::Response& res, const std::exception_ptr&) {
                refuse(res, {500, "the server failed"});
            });
        // The library calls this for every error status, including those set by refuse(). These
        // have a body already and must keep their own reason; only errors raised by the library
        // itself are filled in, so that they are JSON too.
        http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return;
            if (res.status == 413) return refuse(res, {413, "the request is over the size limit"});
            if (res.status == 404) return refuse(res, {404, "no such resource"});
            refuse(res, {res.status, "the request was not understood"});
        });
        http.Get("/v1/health", [](const httplib::Request&, httplib::Response& res) {
            answer(res, 200, {{"status", "ok"}, {"rules", app::kRulesVersion}});
        });
        http.Post("/v1/players", [this](const auto& q, auto& s) { registerPlayer(q, s); });
        http.Post("/v1/games", [this](const auto& q, auto& s) { submitGame(q, s); });
        // Patterns must match the whole path, so this one does not also catch the replay route
        // below. A wrong length or an upper-case digit ends in a 404.
        http.Get(R"(/v1/games/([0-9a-f]{32}))",
                 [this](const auto& q, auto& s) { gameStatus(q, s); });
        http.Get(R"(/v1/games/([0-9a-f]{32})/replay)",
                 [this](const auto& q, auto& s) { gameReplay(q, s); });
        http.Get(R"(/v1/boards/([a-z]{1,16}))", [this](const auto& q, auto& s) { board(q, s); });
        http.Get(R"(/v1/players/([0-9a-f]{32})/achievements)",
                 [this](const auto& q, auto& s) { achievements(q, s); });
    }
};

BoardServer::BoardServer(ServerConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {
    {
        // A connection of its own, limited to this block, brings the schema up before any request
        // can be served.
        Connection db(impl_->config.conninfo);
        ensureSchema(db);
    }
    impl_->routes();
    // Binding here, and not in run(), lets port() give the real number before the server listens,
    // also when port 0 left the choice to the system. A failed bind leaves 0 or a negative number,
    // which the check below turns into an exception.
    if (impl_->config.port == 0)
        impl_->port = impl_->http.bind_to_any_port(impl_->config.host);
    else if (impl_->http.bind_to_port(impl_->config.host, impl_->config.port))
        impl_->port = impl_->config.port;
    if (impl_->port <= 0)
        throw std::runtime_error("cannot listen on " + impl_->config.host + ":" +
                                 std::to_string(impl_->config.port));
}

BoardServer::~BoardServer() {
    // stop() does not wait for run() to return, so a thread that is inside run() must be joined
    // before the server is destroyed.
    stop();
}

int BoardServer::port() const {
    return impl_->port;
}

void BoardServer::run() {
    // Must be set before stopAsked is read below, while stop() writes stopAsked before it reads
    // serving. Whichever comes first, either run() sees the request and does not listen, or stop()
    // sees serving and waits for the listener.
    impl_->serving = true;
    impl_->verifiers = std::make_unique<Verifiers>(impl_->config);
    std::thread sweeper([this] { impl_->sweep(); });
    if (!impl_->stopAsked) impl_->http.listen_after_bind();
    {
        // Set under the mutex, so the change cannot fall between the sweeper's check and its wait,
        // where the notification would be lost and join() would last up to 30 seconds longer.
        std::lock_guard lock(impl_->sweepMutex);
        impl_->stopping = true;
    }
    impl_->sweepWake.notify_all();
    sweeper.join();
    impl_->verifiers->stop();
    // Also ends the wait in stop() when run() never came to listen.
    impl_->serving = false;
}

void BoardServer::stop() {
    impl_->stopAsked = true;
    // A stop that comes while run() is on its way to listening waits until it listens: the
    // listener can only be stopped once it runs.
    for (int i = 0; i < 2500 && impl_->serving && !impl_->http.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The wait above lasts at most about 2500 times 2 ms, roughly 5 seconds, and is skipped when
    // run() is not active.
    impl_->http.stop();
}

} // namespace boards
