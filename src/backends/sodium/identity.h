#pragma once
// A player's identity for the online boards: an Ed25519 key pair, made on first use and kept in
// the data directory, and the request signatures both the game and the board server check.
// No password and no personal data: the player id is derived from the public key.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mv {

// The text a request's signature covers. Every part is fixed-format (the method, the path, the
// timestamp in decimal seconds, the nonce in hex), so no two requests share one text.
std::string signedText(std::string_view method, std::string_view path, int64_t timestamp,
                       std::string_view nonce, std::string_view body);

// The player id of a public key: the first 16 bytes of its BLAKE2b hash, in hex (32 digits).
// Empty when `publicKeyHex` is not a 32-byte key in hex.
std::string playerIdOf(std::string_view publicKeyHex);

// True when `signatureHex` is a valid Ed25519 signature of `text` by `publicKeyHex`.
bool verifySignature(std::string_view publicKeyHex, std::string_view text,
                     std::string_view signatureHex);

// 16 random bytes in hex: a request's nonce, or a game's id.
std::string randomHex16();

class Identity {
  public:
    // The key pair kept at `path` (0600), made when the file does not exist. Null with `error`
    // set when the file cannot be read or written, or holds something else.
    static std::optional<Identity> openOrCreate(const std::string& path, std::string& error);
    // A key pair in memory only (tests, the load generator).
    static Identity generate();

    const std::string& publicKeyHex() const { return publicHex_; }
    const std::string& playerId() const { return playerId_; }
    std::string sign(std::string_view text) const; // hex

  private:
    std::array<unsigned char, 64> secret_{};
    std::string publicHex_, playerId_;
};

} // namespace mv
