/*
 * Hashes the bytes with libsodium's SHA-256 and returns the digest as lower-case hex.
 */
#include "Sha256.h"

#include <array>

#include <sodium.h>

namespace fwu {

std::string Sha256Hex(std::string_view bytes) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size());
    // Two hex digits per digest byte, plus the terminating NUL.
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> text{};
    sodium_bin2hex(text.data(), text.size(), digest.data(), digest.size());
    return text.data();
}

}  // namespace fwu
