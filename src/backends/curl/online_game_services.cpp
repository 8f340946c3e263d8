/*
 * Puts an online layer over a local GameServices: scores, unlocks and local lists pass straight
 * through, while finished games also go to a board server. submitGame queues a game in memory, and
 * a single worker thread moves it to the outbox file, posts it signed, and later asks for the
 * verdict. The same worker fetches boards, the leader's replay and achievements into caches that
 * the calling threads read without waiting, unless onlineBoard is told to wait. One mutex guards
 * the queue, the caches and the flags. It is released while a request runs, because noting the
 * result takes it again.
 */
#include "backends/curl/online_game_services.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <curl/curl.h>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>
#include <tuple>

namespace mv {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Each request's limits: the worker is never stuck on one server that stopped answering.
constexpr long kConnectTimeoutMs = 2000;
// Covers the whole request, connecting included, so the connect limit above is part of it and not
// added to it.
constexpr long kRequestTimeoutMs = 15000;
// The longest the worker sleeps between two looks at its work.
constexpr auto kWorkerTick = std::chrono::milliseconds(500);
// Games and verdicts handled per round: a long outbox drains over several rounds.
constexpr int kBatch = 8;
// How long the destructor lets the worker send what is due before the game closes.
constexpr auto kDrainOnClose = std::chrono::seconds(2);

// Wall clock, not the steady Clock: outbox times must still mean something in the next run, and
// the request headers carry this value. Ages within one run use Clock.
int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A transfer that fails midway also ends as status 0 with an empty body, so callers have one case
// for "no answer".
struct HttpReply {
    long status = 0; // 0: no answer
    std::string body;
    std::string error() const {
        // With exceptions off, a body that is not JSON parses to a discarded value, which fails
        // is_object and gives an empty reason.
        json j = json::parse(body, nullptr, false);
        if (j.is_object() && j.contains("error") && j["error"].is_string()) return j["error"];
        return {};
    }
};

// Curl may call this several times for one answer, hence append. Returning anything but the full
// byte count would make curl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// One HTTP client: a curl handle, reused so that its connection is kept alive.
class Http {
  public:
    // If curl gives no handle, send returns status 0, which callers treat like a server that did
    // not answer.
    Http() : curl_(curl_easy_init()) {}
    ~Http() {
        if (curl_) curl_easy_cleanup(curl_);
    }
    // The handle has one owner; a copy would clean it up a second time.
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // A null body makes a GET, otherwise a POST. One handle must not serve two threads at once, so
    // each thread that sends needs its own Http.
    HttpReply send(const std::string& url, const std::string* body,
                   const std::vector<std::string>& headers, long timeoutMs = kRequestTimeoutMs) {
        HttpReply r;
        if (!curl_) return r;
        // Drops the options of the last request but keeps its live connection. Without it a GET
        // after a POST would still be a POST, and the old body and header pointers would dangle.
        curl_easy_reset(curl_);
        curl_slist* list = nullptr;
        for (const std::string& h : headers)
            list = curl_slist_append(list, h.c_str());
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        // Keeps curl from using signals for its timeouts, which does not go well with several
        // threads.
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &r.body);
        if (body) {
            curl_easy_setopt(curl_, CURLOPT_POST, 1L);
            // Curl keeps this pointer and makes no copy, so body must live until the transfer
            // ends. The explicit size below spares it from looking for a terminating zero.
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body->data());
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(body->size()));
        }
        if (list) curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
        // An HTTP error such as 404 still counts as CURLE_OK here; the status tells it apart. A
        // failed transfer may leave half a body, which is cleared.
        if (curl_easy_perform(curl_) == CURLE_OK)
            curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &r.status);
        else
            r.body.clear();
        // Curl does not copy the header list, so it is freed after the transfer and not before. A
        // null list is fine.
        curl_slist_free_all(list);
        return r;
    }

  private:
    CURL* curl_;
};

// "leaderboard_mervola_classic" -> "classic"
std::string modeOfBoard(std::string_view board) {
    // A name with no underscore is taken whole as the mode.
    size_t cut = board.rfind('_');
    return std::string(cut == std::string_view::npos ? board : board.substr(cut + 1));
}

// Null marks a scene without an online board; submitGame drops such a game.
const char* modeOfScene(int scene) {
    switch (scene) {
    case 1:
        return "classic";
    case 2:
        return "arcade";
    case 3:
        return "relax";
    default:
        return nullptr;
    }
}

const char* periodName(BoardPeriod p) {
    switch (p) {
    case BoardPeriod::Week:
        return "week";
    case BoardPeriod::Day:
        return "day";
    case BoardPeriod::All:
        break;
    }
    return "all";
}

// A board as the worker keeps it: its mode and period.
struct BoardKey {
    std::string mode;
    BoardPeriod period = BoardPeriod::All;
    // The order for boards_ and wanted_. A field added to the key must join both ties, or two
    // different boards would share one entry.
    bool operator<(const BoardKey& o) const {
        return std::tie(mode, period) < std::tie(o.mode, o.period);
    }
};

// Anything but an array gives no rows, and entries that are not objects are skipped. me is the
// player's own id, which marks the player's rows.
std::vector<OnlineRow> rowsOf(const json& list, const std::string& me) {
    std::vector<OnlineRow> rows;
    if (!list.is_array()) return rows;
    for (const json& r : list) {
        if (!r.is_object()) continue;
        OnlineRow row;
        row.rank = r.value("rank", int64_t{0});
        row.name = r.value("name", std::string());
        row.score = r.value("score", int64_t{0});
        row.game = r.value("game", std::string());
        row.mine = r.value("player", std::string()) == me;
        rows.push_back(std::move(row));
    }
    return rows;
}

// The local services and the outbox are held by reference and must outlive this object. Apart from
// the mutex_ state, rng_ and registered_ belong to the worker alone and need no lock.
class OnlineGameServices final : public GameServices {
  public:
    explicit OnlineGameServices(OnlineServicesDesc desc)
        : d_(std::move(desc)), local_(*d_.local), outbox_(*d_.outbox) {
        // Request paths start with a slash, so a url ending in "//" is cut back to join them with
        // exactly one.
        while (!d_.url.empty() && d_.url.back() == '/')
            d_.url.pop_back();
        worker_ = std::thread([this] { serve(); });
    }

    ~OnlineGameServices() override {
        {
            std::unique_lock lock(mutex_);
            // What is due is sent before the game closes, for a short while at most; the rest
            // waits in the outbox for the next run.
            closing_ = true;
            wake_.notify_all();
            idle_.wait_for(lock, kDrainOnClose, [&] { return settled_; });
            stopping_ = true;
        }
        // Notified after the block has released the mutex, which the worker needs in order to see
        // stopping_.
        wake_.notify_all();
        // The worker uses the fields below, so it must have ended before they are destroyed.
        worker_.join();
    }

    void initialise() override {
        local_.initialise();
        wake_.notify_all();
    }
    bool isInitialised() const override { return local_.isInitialised(); }
    std::string_view leaderboardId(std::string_view n) const override {
        return local_.leaderboardId(n);
    }
    std::string_view achievementId(std::string_view n) const override {
        return local_.achievementId(n);
    }
    void reportScore(std::string_view board, int64_t score) override {
        local_.reportScore(board, score);
    }
    void unlock(std::string_view name) override { local_.unlock(name); }
    std::vector<LeaderboardEntry> best(const std::string& board, int count) override {
        return local_.best(board, count);
    }
    std::vector<AchievementState> achievements() override { return local_.achievements(); }
    std::vector<std::string> leaderboardNames() const override { return local_.leaderboardNames(); }
    std::size_t flush(std::chrono::milliseconds limit) override {
        // The games go to the outbox file, which keeps them across an outage; the network
        // is not waited for.
        const auto until = Clock::now() + limit;
        // The deadline was fixed before this call, so its time comes off the wait below: with a
        // limit of 500 ms and 200 ms spent here, 300 ms remain. The result adds the games still in
        // memory to what the local services have left.
        std::size_t left = local_.flush(limit);
        std::unique_lock lock(mutex_);
        wake_.notify_all();
        stored_.wait_until(lock, until, [&] { return memory_.empty(); });
        return left + memory_.size();
    }

    bool takesGames() const override { return true; }

    // replay is called later, on the worker thread, and again if storing the game failed. What it
    // captures must stay valid until the game is in the outbox.
    void submitGame(int scene, int64_t score, std::function<std::string()>&& replay) override {
        const char* mode = modeOfScene(scene);
        if (!mode) return;
        {
            std::lock_guard lock(mutex_);
            memory_.push_back({mode, score, std::move(replay)});
        }
        wake_.notify_all();
    }

    OnlineBoard onlineBoard(std::string_view leaderboardName, BoardPeriod period,
                            bool wait) override {
        const BoardKey key{modeOfBoard(leaderboardName), period};
        if (wait) {
            // The wait happens on the caller's thread, with a client of its own since the worker's
            // handle is in use elsewhere. If the fetch fails, the cached copy below still serves.
            Http http;
            fetchBoard(http, key);
        }
        std::lock_guard lock(mutex_);
        auto it = boards_.find(key);
        // With a boardAge of 60 s, a copy 59 s old is fresh and one 60 s old is asked for again.
        // The old copy is returned meanwhile, and as wanted_ is a set, repeated calls ask for one
        // fetch.
        const bool fresh = it != boards_.end() && Clock::now() - it->second.at < d_.boardAge;
        if (!fresh) {
            wanted_.insert(key);
            wake_.notify_all();
        }
        OnlineBoard b;
        if (it != boards_.end()) b = it->second.board;
        b.reachable = reachable_;
        b.status = statusLine(it != boards_.end());
        return b;
    }

    OnlineAchievements onlineAchievements() override {
        std::lock_guard lock(mutex_);
        if (Clock::now() - achievementsAt_ >= d_.boardAge) {
            achievementsWanted_ = true;
            wake_.notify_all();
        }
        OnlineAchievements a = achievements_;
        // While the server cannot be reached its old answer is not shown as the server's word.
        a.known = a.known && reachable_;
        return a;
    }

    // Looks in the cache and starts no request: the answer stays empty until fetchBoard has stored
    // the replay of a board's leader.
    std::optional<std::string> onlineReplay(const std::string& game) override {
        std::lock_guard lock(mutex_);
        auto it = replays_.find(game);
        if (it == replays_.end()) return std::nullopt;
        return it->second;
    }

  private:
    // The replay is still a function here; gameBody calls it when the worker stores the game.
    struct Finished {
        std::string mode;
        int64_t score;
        std::function<std::string()> replay;
    };
    struct Kept {
        OnlineBoard board;
        Clock::time_point at;
    };

    // Under mutex_.
    std::string statusLine(bool haveBoard) {
        const int waiting = waitingCount_;
        // Gives "; 1 game waits to be sent" for one, "; 3 games wait to be sent" for three and
        // nothing for zero.
        std::string games = waiting
                                ? "; " + std::to_string(waiting) +
                                      (waiting == 1 ? " game waits" : " games wait") + " to be sent"
                                : "";
        // The order sets what the player sees: an unreachable server hides a refusal, and a
        // refusal hides both the missing board and the waiting games.
        if (!reachable_)
            return triedOnce_ ? "The board server cannot be reached: this device only" + games
                              : "Connecting to the board server...";
        if (!lastRefusal_.empty()) return "Your game was refused: " + lastRefusal_;
        if (!haveBoard) return "Fetching the board...";
        return "Everyone" + games;
    }

    // The signature covers the method, the path without the server's url, the time, the nonce and
    // the body, so the headers must repeat the same time and nonce. Headers are not stored in the
    // outbox, so a resend is signed afresh.
    std::vector<std::string> signedHeaders(const char* method, const std::string& path,
                                           const std::string& body) {
        const int64_t ts = unixNow();
        const std::string nonce = d_.signer.nonce();
        return {"Content-Type: application/json", "X-Mervola-Player: " + d_.signer.playerId,
                "X-Mervola-Time: " + std::to_string(ts), "X-Mervola-Nonce: " + nonce,
                "X-Mervola-Signature: " + d_.signer.sign(method, path, ts, nonce, body)};
    }

    // The same body string is signed and sent; changing it between the two would break the
    // signature. The caller must not hold mutex_, which noteReach locks.
    HttpReply post(Http& http, const std::string& path, const std::string& body) {
        HttpReply r = http.send(d_.url + path, &body, signedHeaders("POST", path, body));
        noteReach(r);
        return r;
    }

    HttpReply get(Http& http, const std::string& path) {
        HttpReply r = http.send(d_.url + path, nullptr, {});
        noteReach(r);
        return r;
    }

    void noteReach(const HttpReply& r) {
        std::lock_guard lock(mutex_);
        // Lets statusLine tell "still connecting" from "cannot be reached".
        triedOnce_ = true;
        // A 503 is the server saying that its database is away: as good as unreachable.
        reachable_ = r.status != 0 && r.status != 503;
    }

    bool fetchBoard(Http& http, const BoardKey& key) {
        HttpReply r = get(http, "/v1/boards/" + key.mode + "?period=" + periodName(key.period) +
                                    "&player=" + d_.signer.playerId);
        // On failure the board cached earlier stays as it was.
        if (r.status != 200) return false;
        json j = json::parse(r.body, nullptr, false);
        if (!j.is_object()) return false;
        OnlineBoard b;
        // Indexing a missing key of a non-const object yields null, so an answer without "top"
        // gives an empty board. The same holds for "me".
        b.top = rowsOf(j["top"], d_.signer.playerId);
        if (j["me"].is_object()) b.around = rowsOf(j["me"]["around"], d_.signer.playerId);
        // Copied out now, because b is moved into the cache below.
        std::string leader = b.top.empty() ? std::string() : b.top[0].game;
        bool haveReplay;
        {
            std::lock_guard lock(mutex_);
            boards_[key] = {std::move(b), Clock::now()};
            haveReplay = leader.empty() || replays_.count(leader);
        }
        // The leader's game is fetched with the board, so that Watch never waits.
        if (!haveReplay) {
            // A failure here does not fail the board, which is already stored; the next fetch of
            // this board tries the replay again.
            HttpReply rr = get(http, "/v1/games/" + leader + "/replay");
            if (rr.status == 200) {
                std::lock_guard lock(mutex_);
                replays_[leader] = std::move(rr.body);
            }
        }
        return true;
    }

    // The achievements the server has unlocked for this player.
    bool fetchAchievements(Http& http) {
        HttpReply r = get(http, "/v1/players/" + d_.signer.playerId + "/achievements");
        // Unlike fetchBoard, a status such as 404 counts as success: the server was reached, and
        // the round need not back off.
        if (r.status != 200) return r.status != 0 && r.status != 503;
        json j = json::parse(r.body, nullptr, false);
        if (!j.is_object() || !j["achievements"].is_array()) return true;
        OnlineAchievements a{.known = true};
        for (const json& e : j["achievements"]) {
            if (!e.is_object()) continue;
            a.unlocked.push_back({.name = e.value("name", std::string()),
                                  .id = {},
                                  .unlocked = true,
                                  .date = e.value("unlocked", std::string())});
        }
        std::lock_guard lock(mutex_);
        achievements_ = std::move(a);
        achievementsAt_ = Clock::now();
        return true;
    }

    // The id is written into the stored body, so each resend names the same game, and the verdict
    // is asked for under that id.
    std::string gameBody(const Finished& f, const std::string& id) {
        return json{{"game", id},
                    {"mode", f.mode},
                    {"rules", d_.rulesVersion},
                    {"score", f.score},
                    {"replay", f.replay()}}
            .dump();
    }

    int64_t retryAt(int tries) {
        // Doubles with each try up to the cap. With firstRetry 10, longestRetry 600 and tries 3:
        // 10 << 3 = 80 s. Limiting the shift to 20 keeps many tries from overflowing it. The
        // counts are added to Unix seconds, so they must be in seconds.
        const auto base = std::min<int64_t>(d_.longestRetry.count(), d_.firstRetry.count()
                                                                         << std::min(tries, 20));
        // Up to a quarter more, here 0 to 20 s, so that waiting games do not all come due
        // together. It is added after the cap, so the wait can exceed longestRetry.
        std::uniform_int_distribution<int64_t> jitter(0, std::max<int64_t>(base / 4, 0));
        return unixNow() + base + jitter(rng_);
    }

    // One round of the worker's work; false when the server could not be reached.
    bool round(Http& http) {
        // Finished games go to the outbox file first: from then on nothing is lost.
        for (;;) {
            Finished f;
            {
                std::lock_guard lock(mutex_);
                if (memory_.empty()) break;
                // Copied, not moved: if put fails, the game must still be whole in the queue. The
                // worker alone removes games and submitGame adds at the back, so the front is
                // still this game at the pop below.
                f = memory_.front();
            }
            const std::string id = d_.signer.nonce();
            // On failure the game stays queued for a later round, and this round goes on with the
            // rest of its work.
            if (!outbox_.put(id, gameBody(f, id))) break;
            std::lock_guard lock(mutex_);
            memory_.pop_front();
            stored_.notify_all();
        }
        refreshCounts();
        // Nothing is sent or fetched by the worker until the server has accepted the player. The
        // flag is not saved, so each run registers again.
        if (!registered_) {
            const std::string body = json{{"key", d_.signer.publicKey}, {"name", d_.name}}.dump();
            HttpReply r = post(http, "/v1/players", body);
            if (r.status == 0 || r.status == 503 || r.status == 429) return false;
            if (r.status != 200) {
                std::fprintf(stderr, "mervola: the board server refused the player: %s\n",
                             r.error().c_str());
                return false;
            }
            registered_ = true;
        }
        for (const OutboxItem& item : outbox_.due(unixNow(), kBatch)) {
            HttpReply r = post(http, "/v1/games", item.body);
            if (r.status == 200 || r.status == 202) {
                outbox_.sent(item.id);
                // The verdict may come with the answer itself. With any other status the game is
                // marked as sent but not settled, and the loop below asks about it.
                json j = json::parse(r.body, nullptr, false);
                if (j.is_object() && j.value("status", "") == "refused")
                    outbox_.settle(item.id, "refused", j.value("reason", ""));
                else if (j.is_object() && j.value("status", "") == "ranked")
                    outbox_.settle(item.id, "ranked", "");
            } else if (r.status >= 400 && r.status < 500 && r.status != 429 && r.status != 408) {
                // Refused for good: the reason is what the player is shown.
                outbox_.sent(item.id);
                outbox_.settle(item.id, "refused", r.error());
            } else {
                // Reached for 408, 429, server errors and no answer. Only no answer or a 503 ends
                // the round; after a 500 the next game is still tried.
                outbox_.retryAt(item.id, retryAt(item.tries));
                if (r.status == 0 || r.status == 503) return false;
            }
        }
        int asked = 0;
        for (const std::string& id : outbox_.awaitingVerdict()) {
            if (++asked > kBatch) break;
            HttpReply r = get(http, "/v1/games/" + id);
            if (r.status == 0 || r.status == 503) return false;
            json j = json::parse(r.body, nullptr, false);
            // The game is left unsettled, so it can be asked about again.
            if (r.status != 200 || !j.is_object()) continue;
            const std::string status = j.value("status", "");
            if (status == "ranked" || status == "refused") {
                outbox_.settle(id, status, j.value("reason", ""));
                std::lock_guard lock(mutex_);
                // A new verdict: fetch the boards and the achievements again.
                for (auto& [key, kept] : boards_)
                    kept.at = Clock::time_point();
                achievementsAt_ = Clock::time_point();
            }
        }
        std::set<BoardKey> wanted;
        bool achievements = false;
        {
            std::lock_guard lock(mutex_);
            // Takes the requests in one step, so they can be fetched without the lock while new
            // ones gather in the emptied set.
            wanted.swap(wanted_);
            std::swap(achievements, achievementsWanted_);
        }
        // A failure drops the keys not yet fetched; onlineBoard adds each again when next asked
        // for it.
        for (const BoardKey& key : wanted)
            if (!fetchBoard(http, key)) return false;
        if (achievements && !fetchAchievements(http)) return false;
        // Counted a second time to include this round's sends and verdicts; the first count covers
        // the early returns.
        refreshCounts();
        return true;
    }

    void refreshCounts() {
        // The outbox is read before locking, and the copies let statusLine answer without asking
        // it.
        const int waiting = outbox_.waiting();
        std::string refusal = outbox_.lastRefusal();
        std::lock_guard lock(mutex_);
        waitingCount_ = waiting;
        lastRefusal_ = std::move(refusal);
    }

    void serve() {
        Http http;
        // With a firstRetry of 5 s and a longestRetry of 60 s, failed rounds pause 5, 10, 20, 40,
        // 60 and then 60 s each. One good round brings it back to the tick.
        auto pause = std::chrono::milliseconds(0);
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            lock.unlock();
            const bool ok = round(http);
            lock.lock();
            // Offline: the next look comes later each time, up to the longest retry.
            pause = ok ? kWorkerTick
                       : std::min<std::chrono::milliseconds>(
                             std::max(pause * 2, std::chrono::milliseconds(d_.firstRetry)),
                             d_.longestRetry);
            // Settled: every finished game is in the file, and what is due has been sent (or
            // the server cannot be reached, and it waits for the next run).
            settled_ = memory_.empty() && (!ok || outbox_.due(unixNow(), 1).empty());
            if (closing_) {
                idle_.notify_all();
                // Waits on stopping_ alone, as closing_ is already true and would end the wait at
                // once. While not settled, rounds follow each other without a pause.
                if (settled_) wake_.wait_for(lock, kWorkerTick, [&] { return stopping_; });
                continue;
            }
            // New work cuts even a long offline pause short. The condition is checked before
            // sleeping, so a notify that came during the round is not lost.
            wake_.wait_for(lock, pause, [&] {
                return stopping_ || closing_ || !memory_.empty() || !wanted_.empty() ||
                       achievementsWanted_;
            });
        }
    }

    // Must stay above local_ and outbox_, which are initialised from it.
    OnlineServicesDesc d_;
    GameServices& local_;
    Outbox& outbox_;
    std::mt19937_64 rng_{std::random_device{}()};

    std::mutex mutex_;
    // The worker waits on wake_, the destructor on idle_ and flush on stored_, each with mutex_.
    std::condition_variable wake_, idle_, stored_;
    std::deque<Finished> memory_; // finished games not yet in the outbox file
    std::map<BoardKey, Kept> boards_;
    std::map<std::string, std::string> replays_;
    std::set<BoardKey> wanted_;
    OnlineAchievements achievements_;
    Clock::time_point achievementsAt_;
    bool achievementsWanted_ = false;
    bool reachable_ = false, triedOnce_ = false;
    int waitingCount_ = 0;
    std::string lastRefusal_;
    bool closing_ = false, stopping_ = false, settled_ = false;
    std::atomic<bool> registered_{false};
    std::thread worker_; // last: starts once everything above exists
};

} // namespace

std::unique_ptr<GameServices> openOnlineGameServices(OnlineServicesDesc desc) {
    static std::once_flag curlStarted;
    // Curl's global setup must come before the first handle, and call_once keeps it to a single
    // run even if two threads open services together.
    std::call_once(curlStarted, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return std::make_unique<OnlineGameServices>(std::move(desc));
}

} // namespace mv
