/*
 * Checks a minisign signature in a fixed order and returns at the first failure: the key IDs must
 * match before libsodium is even started, then the signature over the file must hold, then the
 * global signature over the signature and its trusted comment.
 */
#include "SignatureVerifier.h"

#include <sodium.h>

#include <vector>

namespace fwu {

namespace {

bool SodiumReady() {
    // Function-local static: sodium_init runs once, on the first call, and later calls reuse its
    // result.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool Holds(const std::array<std::uint8_t, 64>& signature, std::span<const std::uint8_t> message,
           const MinisignPublicKey& key) {
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                       key.key.data()) == 0;
}

bool DataHolds(const MinisignPublicKey& key, const MinisignSignature& signature,
               std::span<const std::uint8_t> data) {
    // Only kWholeFile signatures cover the raw bytes; any other kind is checked against the file's
    // 64-byte BLAKE2b hash.
    if (signature.signedData == SignedData::kWholeFile) return Holds(signature.signature, data, key);
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    static_assert(hash.size() == 64, "minisign hashes with BLAKE2b-512");
    crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
    return Holds(signature.signature, hash, key);
}

bool CommentHolds(const MinisignPublicKey& key, const MinisignSignature& signature) {
    // The message is the 64 signature bytes followed by the trusted comment, so neither can be
    // swapped without breaking the global signature.
    std::vector<std::uint8_t> message(signature.signature.begin(), signature.signature.end());
    message.insert(message.end(), signature.trustedComment.begin(), signature.trustedComment.end());
    return Holds(signature.globalSignature, message, key);
}

}  // namespace

Verification VerifySignature(const MinisignPublicKey& key, const MinisignSignature& signature,
                             std::span<const std::uint8_t> data) {
    if (signature.keyId != key.keyId) return Verification::kOtherKey;
    if (!SodiumReady()) return Verification::kNoCrypto;
    if (!DataHolds(key, signature, data)) return Verification::kDataChanged;
    if (!CommentHolds(key, signature)) return Verification::kCommentChanged;
    return Verification::kGood;
}

}  // namespace fwu
