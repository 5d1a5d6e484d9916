// Which signatures a program trusts, and the verdict on one loaded file.
//
// With at least one trusted key, or requireSignature, a file is flashed only with a good
// signature by a trusted key, and only into a device its for: word lists. With neither, a
// signature beside the file is still read and its state shown, but nothing is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FirmwareClaims.h"
#include "Minisign.h"

namespace fwu {

struct TrustedKey {
    MinisignPublicKey key;
    std::string file;  // where it came from, for messages
};

struct TrustPolicy {
    std::vector<TrustedKey> keys;
    bool requireSignature = false;  // also with no key (--require-signature)
    std::string keysFolder;         // where trusted keys go on this system, for messages
    std::vector<std::string> warnings;  // the sources that made signatures required, and why

    bool Requires() const { return requireSignature || !keys.empty(); }
};

// Adds the key in `path`. Returns why it is no key ("k.pub: line 2: ..."), or empty.
std::string AddTrustedKeyFile(TrustPolicy& policy, const std::filesystem::path& path);

// Adds the keys of `text`, minisign public keys each as its two lines (blank lines between
// them are skipped), read from `source` (named in messages). Returns each key that is no key,
// with why ("trusted-keys.txt: key 2: line 2: ..."); such a key makes signatures required, as
// in a folder. A text over kMaxTrustedKeysText is refused whole, also making them required.
inline constexpr std::size_t kMaxTrustedKeysText = 64 * 1024;
std::vector<std::string> AddTrustedKeysText(TrustPolicy& policy, std::string_view text,
                                            const std::string& source);

enum class SignatureState {
    kNone,        // no signature file beside the firmware file
    kGood,        // a good signature by a trusted key
    kBad,         // by a trusted key, but the file or the trusted comment was changed, or
                  // the comment is not understood (FirmwareClaims.h)
    kUnknownKey,  // well-formed, by a key that is not trusted (or no key is trusted)
    kUnreadable,  // the signature file cannot be read or is not a minisign signature
};

// "none", "good", "bad", "unknown_key", "unreadable": the one spelling for scripts.
std::string_view SignatureStateName(SignatureState state);

struct SignatureCheck {
    SignatureState state = SignatureState::kNone;
    bool required = false;        // the policy in force at the load required a good signature
    std::string firmwareFile;     // display names
    std::string signatureFile;
    std::string keyId;            // of the signature; empty for kNone and kUnreadable
    std::string keyComment;       // kGood: the trusted key's untrusted comment
    std::string keyFile;          // kGood: the trusted key's file
    std::string trustedComment;   // kGood only: never shown unchecked
    FirmwareClaims claims;        // kGood only
    std::string reason;           // why, for every state but kGood
    std::string keysFolder;       // where trusted keys go, for messages
    bool noTrustedKey = false;    // the policy knew no trusted key
    std::vector<std::string> trustWarnings;  // the policy's warnings, for messages

    bool Refused() const { return required && state != SignatureState::kGood; }
};

// The verdict on `data`, the bytes of `firmwareFile` as they were read, and the signature at
// `signaturePath`. `explicitPath`: the user named the signature file, so its absence is an
// error rather than "no signature".
SignatureCheck CheckSignature(const TrustPolicy& policy, const std::filesystem::path& firmwareFile,
                              std::span<const std::uint8_t> data,
                              const std::filesystem::path& signaturePath, bool explicitPath);

// A state without reading anything: no signature file (or the file too large to check).
SignatureCheck UncheckedSignature(const TrustPolicy& policy,
                                  const std::filesystem::path& firmwareFile,
                                  const std::filesystem::path& signaturePath, SignatureState state,
                                  std::string reason);

// "fw.hex.minisig" for "fw.hex": where minisign puts a file's signature.
std::filesystem::path SignaturePathFor(const std::filesystem::path& firmwareFile);

}  // namespace fwu
