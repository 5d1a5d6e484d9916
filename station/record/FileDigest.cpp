/*
 * Reads the whole firmware file, up to kMaxFirmwareFileSize, and hashes it with libsodium's
 * SHA-256.
 */
#include "FileDigest.h"

#include <array>

#include <sodium.h>

#include <fmt/core.h>

#include "FileAccess.h"

namespace fwu::record {

std::optional<std::string> FileSha256(const std::filesystem::path& path) {
    std::string bytes;
    bool tooLarge = false;
    // A read error or an oversized file gives nullopt, never a digest of partial contents.
    if (!ReadWholeFile(path, kMaxFirmwareFileSize, bytes, tooLarge).empty() || tooLarge) {
        return std::nullopt;
    }
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size());
    std::string text;
    // Two lower-case hex digits per byte turn the 32-byte digest into 64 characters.
    for (const unsigned char byte : digest) text += fmt::format("{:02x}", byte);
    return text;
}

}  // namespace fwu::record
