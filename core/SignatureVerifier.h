// Checks a minisign signature with libsodium (Ed25519, BLAKE2b-512). libsodium is initialised
// on the first check, so programs that never check a signature never pay for it.
// Safe to call from any thread.
#pragma once

#include <cstdint>
#include <span>

#include "Minisign.h"

namespace fwu {

enum class Verification {
    kGood,            // both signatures hold
    kOtherKey,        // the signature's key ID is not the key's: nothing was checked
    kDataChanged,     // the signature does not match these bytes
    kCommentChanged,  // the bytes match, the global signature over the trusted comment does not
    kNoCrypto,        // libsodium could not be initialised
};

// `data` is the whole signed file, as it was read.
Verification VerifySignature(const MinisignPublicKey& key, const MinisignSignature& signature,
                             std::span<const std::uint8_t> data);

}  // namespace fwu
