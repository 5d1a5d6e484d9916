/*
 * Makes and checks record ids in the 8-4-4-4-12 lowercase hexadecimal UUID layout. NewRecordId
 * fills 16 random bytes from libsodium, and DerivedRecordId hashes the length-prefixed station,
 * line number and row with SHA-256. Both set the version and variant bits before UuidText formats
 * the first 16 bytes.
 */
#include "RecordId.h"

#include <array>
#include <cctype>

#include <sodium.h>

#include <fmt/core.h>

namespace fwu::station {

namespace {

// Keeps these ids apart from any other SHA-256 of the same bytes.
constexpr std::string_view kNamespace = "firmware-update unit log row\n";

// Dashes go before bytes 4, 6, 8 and 10, so 32 hex digits and 4 dashes make the 36 characters that
// IsRecordId expects.
std::string UuidText(const unsigned char* bytes) {
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += fmt::format("{:02x}", bytes[i]);
    }
    return text;
}

}  // namespace

std::string NewRecordId() {
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return UuidText(bytes.data());
}

std::string DerivedRecordId(const std::string& station, std::size_t lineNumber,
                            const std::string& row) {
    // Each part's length first, so that no two (station, line, row) give the same bytes.
    const std::string line = std::to_string(lineNumber);
    const std::string name = fmt::format("{}{}:{}{}:{}{}:{}", kNamespace, station.size(), station,
                                         line.size(), line, row.size(), row);
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(name.data()),
                       name.size());
    // Only the first 16 of the digest's 32 bytes reach UuidText.
    digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);  // version 5
    digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return UuidText(digest.data());
}

// Accepts upper- or lowercase digits and does not look at the version or variant bits.
bool IsRecordId(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace fwu::station
