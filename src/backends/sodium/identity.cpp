/*
 * Turns a 32-byte seed into an Ed25519 key pair and signs and checks request texts with it. A
 * signer builds the text with signedText and passes it to Identity::sign; the checker rebuilds the
 * same bytes and gives them, with the public key and signature in hex, to verifySignature. Keys,
 * ids and signatures cross the interface as hex, converted by toHex and fromHex. The entry points
 * that may come first call initSodium themselves, so callers need no set-up order.
 */
#include "backends/sodium/identity.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sodium.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace mv {

namespace {

void initSodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        // sodium_init returns 1 when already started, so only a negative result is a failure. A
        // throw leaves the flag unset, and the next call tries again.
        if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    });
}

std::string toHex(const unsigned char* bytes, size_t n) {
    // sodium_bin2hex also writes a terminating NUL, dropped below: 16 bytes need 33 characters and
    // leave 32.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, n);
    out.pop_back();
    return out;
}

// Exactly `n` bytes from hex of exactly 2n digits.
bool fromHex(std::string_view hex, unsigned char* out, size_t n) {
    if (hex.size() != n * 2) return false;
    size_t got = 0;
    const char* end = nullptr;
    // Given an end pointer, sodium_hex2bin stops at a non-hex character without failing, so the
    // count and the end position must be checked too.
    return sodium_hex2bin(out, n, hex.data(), hex.size(), nullptr, &got, &end) == 0 && got == n &&
           end == hex.data() + hex.size();
}

constexpr const char* kFileMagic = "mervola-identity 1\n";

} // namespace

std::string signedText(std::string_view method, std::string_view path, int64_t timestamp,
                       std::string_view nonce, std::string_view body) {
    std::string text = "mervola-boards 1\n";
    text.append(method).append("\n").append(path).append("\n");
    text.append(std::to_string(timestamp)).append("\n").append(nonce).append("\n");
    // The body goes last and unterminated, so newlines inside it cannot be taken for field
    // separators.
    text.append(body);
    return text;
}

std::string playerIdOf(std::string_view publicKeyHex) {
    initSodium();
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    if (!fromHex(publicKeyHex, key, sizeof key)) return {};
    unsigned char hash[16];
    // The decoded key is hashed, so upper- and lower-case hex give one id. The digest length is an
    // input to BLAKE2b: cutting a longer digest to 16 bytes would give different ids.
    crypto_generichash(hash, sizeof hash, key, sizeof key, nullptr, 0);
    return toHex(hash, sizeof hash);
}

bool verifySignature(std::string_view publicKeyHex, std::string_view text,
                     std::string_view signatureHex) {
    initSodium();
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    unsigned char sig[crypto_sign_BYTES];
    if (!fromHex(publicKeyHex, key, sizeof key) || !fromHex(signatureHex, sig, sizeof sig))
        return false;
    return crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(text.data()),
                                       text.size(), key) == 0;
}

std::string randomHex16() {
    initSodium();
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    return toHex(bytes, sizeof bytes);
}

Identity Identity::generate() {
    initSodium();
    Identity id;
    unsigned char pub[crypto_sign_PUBLICKEYBYTES];
    crypto_sign_keypair(pub, id.secret_.data());
    id.publicHex_ = toHex(pub, sizeof pub);
    id.playerId_ = playerIdOf(id.publicHex_);
    return id;
}

std::optional<Identity> Identity::openOrCreate(const std::string& path, std::string& error) {
    initSodium();
    // The file holds the 32-byte seed in hex after a magic line; the key pair is made from it.
    unsigned char seed[crypto_sign_SEEDBYTES];
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
        char text[160] = {};
        size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        std::string_view v(text, n);
        const std::string_view magic(kFileMagic);
        // fromHex wants exactly 64 digits, so the line end must go first.
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r'))
            v.remove_suffix(1);
        // The magic test comes first because substr throws when its start is past the end. An
        // empty file fails here and is not replaced.
        if (v.substr(0, magic.size()) != magic ||
            !fromHex(v.substr(magic.size()), seed, sizeof seed)) {
            error = path + ": not a Mervola identity file";
            return std::nullopt;
        }
    } else if (errno == ENOENT) {
        randombytes_buf(seed, sizeof seed);
        // Made private from the start, and in full before it takes the name.
        const std::string tmp = path + ".new";
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = path + ": cannot create the identity file (" + std::strerror(errno) + ")";
            return std::nullopt;
        }
        const std::string body = kFileMagic + toHex(seed, sizeof seed) + "\n";
        const bool written =
            ::write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size()) &&
            ::fsync(fd) == 0;
        ::close(fd);
        // The name changes hands only after a full write and fsync, so a failed write never leaves
        // a partial file at `path`.
        if (!written || ::rename(tmp.c_str(), path.c_str()) != 0) {
            ::unlink(tmp.c_str());
            error = path + ": cannot write the identity file";
            return std::nullopt;
        }
    } else {
        error = path + ": cannot read the identity file (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    Identity id;
    unsigned char pub[crypto_sign_PUBLICKEYBYTES];
    // The same seed always gives the same pair, so the player id survives restarts.
    crypto_sign_seed_keypair(pub, id.secret_.data(), seed);
    sodium_memzero(seed, sizeof seed);
    id.publicHex_ = toHex(pub, sizeof pub);
    id.playerId_ = playerIdOf(id.publicHex_);
    return id;
}

std::string Identity::sign(std::string_view text) const {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(text.data()),
                         text.size(), secret_.data());
    return toHex(sig, sizeof sig);
}

} // namespace mv
