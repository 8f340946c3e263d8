/*
 * Sends signed POSTs and plain GETs over one HTTP client and reduces each answer to a status and a
 * body. registerAs() and submit() only build JSON and pass it to post(), which does the signing. A
 * failed connection shows as status 0, not as an exception.
 */
#include "server/signed_client.h"

#include <chrono>
#include <httplib.h>

namespace boards {

nlohmann::json Reply::json() const {
    // The false turns parse exceptions off; bad input comes back as a discarded value, mapped to
    // null here.
    nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    return j.is_discarded() ? nlohmann::json() : j;
}

std::string Reply::error() const {
    nlohmann::json j = json();
    return j.is_object() && j.contains("error") && j["error"].is_string()
               ? j["error"].get<std::string>()
               : std::string();
}

SignedClient::SignedClient(int port, mv::Identity identity)
    : id_(std::move(identity)), http_(std::make_unique<httplib::Client>("127.0.0.1", port)) {
    http_->set_connection_timeout(5, 0);
    http_->set_read_timeout(30, 0);
    http_->set_keep_alive(true);
}

SignedClient::~SignedClient() = default;

namespace {
Reply reply(const httplib::Result& r) {
    if (!r) return {};
    return {r->status, r->body};
}
} // namespace

// The signature covers method, path, time, nonce and body, so the headers must carry the very ts
// and nonce that were signed. A player given in s changes only the header: the key stays this
// identity's.
Reply SignedClient::post(const std::string& path, const std::string& body, const Signing& s) {
    const int64_t ts = s.timestamp ? s.timestamp
                                   : std::chrono::duration_cast<std::chrono::seconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count();
    const std::string nonce = s.nonce.empty() ? mv::randomHex16() : s.nonce;
    std::string signature = id_.sign(mv::signedText("POST", path, ts, nonce, body));
    // '0' becomes '1' and any other digit becomes '0', so the signature always differs yet keeps
    // its length.
    if (s.forge) signature[5] = signature[5] == '0' ? '1' : '0';
    httplib::Headers headers = {{"X-Mervola-Player", s.player.empty() ? id_.playerId() : s.player},
                                {"X-Mervola-Time", std::to_string(ts)},
                                {"X-Mervola-Nonce", nonce},
                                {"X-Mervola-Signature", signature}};
    return reply(http_->Post(path.c_str(), headers, body, "application/json"));
}

Reply SignedClient::get(const std::string& path) {
    return reply(http_->Get(path.c_str()));
}

Reply SignedClient::registerAs(const std::string& name) {
    nlohmann::json b = {{"key", id_.publicKeyHex()}, {"name", name}};
    return post("/v1/players", b.dump());
}

Reply SignedClient::submit(const std::string& game, const std::string& mode, int64_t score,
                           const std::string& replay, const std::string& rules) {
    nlohmann::json b = {
        {"game", game}, {"mode", mode}, {"rules", rules}, {"score", score}, {"replay", replay}};
    return post("/v1/games", b.dump());
}

} // namespace boards
