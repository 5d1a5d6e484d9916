/*
 * Builds the trust policy from key files and key lists, and judges one firmware file's signature
 * against it. CheckSignature starts from UncheckedSignature, which copies the policy's facts into
 * the result, then reads and parses the signature file and passes it to Judge. Judge finds the
 * trusted key by ID, runs VerifySignature and parses the signed claims. A key in a list that
 * cannot be read makes signatures required, while AddTrustedKeyFile only reports its failure.
 */
#include "TrustPolicy.h"

#include <system_error>
#include <variant>

#include "RawImageFile.h"
#include "SignatureVerifier.h"

namespace fwu {

std::string AddTrustedKeyFile(TrustPolicy& policy, const std::filesystem::path& path) {
    ReadResult<MinisignPublicKey> key = ReadPublicKeyFile(path);
    // Nothing is added and requireSignature is left alone; the caller decides what a bad key file
    // means.
    if (auto* failed = std::get_if<ReadError>(&key)) return failed->text + " (not a minisign public key)";
    policy.keys.push_back({std::get<MinisignPublicKey>(key), DisplayName(path)});
    return {};
}

std::vector<std::string> AddTrustedKeysText(TrustPolicy& policy, std::string_view text,
                                            const std::string& source) {
    // An oversized text is refused before parsing and still makes signatures required: 65537 bytes
    // gives "<source>: larger than 64 KB: ...".
    if (text.size() > kMaxTrustedKeysText) {
        policy.requireSignature = true;
        return {source + ": larger than " + std::to_string(kMaxTrustedKeysText / 1024) +
                " KB: not a list of minisign public keys"};
    }
    std::vector<std::string_view> lines;
    // Splits on '\n', keeping only lines with a character other than space, tab or '\r'; a last
    // line without '\n' runs to the text's end.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (line.find_first_not_of(" \t\r") != std::string_view::npos) lines.push_back(line);
        start = end + 1;
    }
    std::vector<std::string> problems;
    for (std::size_t first = 0; first < lines.size(); first += 2) {
        std::string block(lines[first]);
        if (first + 1 < lines.size()) {
            block += '\n';
            block += lines[first + 1];
            block += '\n';
        }
        const std::string name = source + ": key " + std::to_string(first / 2 + 1);
        ReadResult<MinisignPublicKey> key = ParsePublicKey(block);
        if (auto* failed = std::get_if<ReadError>(&key)) {
            problems.push_back(name + ": " + failed->text + " (not a minisign public key)");
            // The bad key is skipped but makes signatures required, so a damaged list cannot leave
            // them optional.
            policy.requireSignature = true;
            continue;
        }
        policy.keys.push_back({std::get<MinisignPublicKey>(key), name});
    }
    return problems;
}

std::string_view SignatureStateName(SignatureState state) {
    switch (state) {
        case SignatureState::kNone: return "none";
        case SignatureState::kGood: return "good";
        case SignatureState::kBad: return "bad";
        case SignatureState::kUnknownKey: return "unknown_key";
        case SignatureState::kUnreadable: return "unreadable";
    }
    return "unreadable";
}

std::filesystem::path SignaturePathFor(const std::filesystem::path& firmwareFile) {
    std::filesystem::path path = firmwareFile;
    path += ".minisig";
    return path;
}

SignatureCheck UncheckedSignature(const TrustPolicy& policy,
                                  const std::filesystem::path& firmwareFile,
                                  const std::filesystem::path& signaturePath, SignatureState state,
                                  std::string reason) {
    SignatureCheck check;
    check.state = state;
    check.required = policy.Requires();
    check.firmwareFile = DisplayName(firmwareFile);
    check.signatureFile = DisplayName(signaturePath);
    check.reason = std::move(reason);
    check.keysFolder = policy.keysFolder;
    check.noTrustedKey = policy.keys.empty();
    check.trustWarnings = policy.warnings;
    return check;
}

namespace {

const TrustedKey* KeyFor(const TrustPolicy& policy, const KeyId& id) {
    for (const TrustedKey& key : policy.keys) {
        // The first key with this ID wins, so a key listed twice is reported with its first
        // source.
        if (key.key.keyId == id) return &key;
    }
    return nullptr;
}

std::string BadReason(Verification verification) {
    switch (verification) {
        case Verification::kDataChanged:
            return "the file does not match its signature: it was changed after it was signed, "
                   "or the signature belongs to another file";
        case Verification::kCommentChanged:
            return "the signature's trusted comment was changed after it was signed";
        case Verification::kNoCrypto: return "the signature library could not be started";
        case Verification::kGood:
        // kOtherKey cannot come from Judge, since KeyFor matched the same IDs VerifySignature
        // compares, and kGood never reaches here; both fall to the generic wording.
        case Verification::kOtherKey: break;
    }
    return "the signature does not hold";
}

void Judge(const TrustPolicy& policy, const MinisignSignature& signature,
           std::span<const std::uint8_t> data, SignatureCheck& check) {
    check.keyId = KeyIdText(signature.keyId);
    const TrustedKey* key = KeyFor(policy, signature.keyId);
    // With no trusted key of this ID nothing is verified, and the reason tells whether any key is
    // trusted at all.
    if (!key) {
        check.state = SignatureState::kUnknownKey;
        check.reason = policy.keys.empty()
                           ? "signed by key " + check.keyId + ", and no trusted key is installed"
                           : "signed by key " + check.keyId + ", which is not a trusted key";
        return;
    }
    const Verification verification = VerifySignature(key->key, signature, data);
    if (verification != Verification::kGood) {
        check.state = SignatureState::kBad;
        check.reason = BadReason(verification);
        return;
    }
    // Claims are parsed only once both signatures hold, so unsigned or altered comment text never
    // becomes claims.
    FirmwareClaims claims = ParseTrustedComment(signature.trustedComment);
    if (!claims.Understood()) {
        // A word half-read could send the file where its maker did not mean it to go.
        check.state = SignatureState::kBad;
        check.reason = "its signed trusted comment is not understood: " + claims.problemText +
                       "; the maker must sign it again";
        return;
    }
    // Only here are the key's comment and file, the trusted comment and the claims filled; each
    // refusal above leaves them empty.
    check.state = SignatureState::kGood;
    check.reason.clear();
    check.keyComment = key->key.untrustedComment;
    check.keyFile = key->file;
    check.trustedComment = signature.trustedComment;
    check.claims = std::move(claims);
}

}  // namespace

SignatureCheck CheckSignature(const TrustPolicy& policy, const std::filesystem::path& firmwareFile,
                              std::span<const std::uint8_t> data,
                              const std::filesystem::path& signaturePath, bool explicitPath) {
    std::error_code ec;
    // Without a user-named path, a missing file is kNone rather than an error; the error_code
    // overload does not throw, and a failed test counts as absent.
    if (!explicitPath && !std::filesystem::exists(signaturePath, ec)) {
        return UncheckedSignature(policy, firmwareFile, signaturePath, SignatureState::kNone,
                                  "no signature file " + DisplayName(signaturePath));
    }
    // The state is kUnreadable until Judge replaces it, so each early return below reports an
    // unreadable file.
    SignatureCheck check = UncheckedSignature(policy, firmwareFile, signaturePath,
                                              SignatureState::kUnreadable, {});
    ReadResult<std::string> text = ReadSmallFile(signaturePath);
    if (auto* failed = std::get_if<ReadError>(&text)) {
        // A read failure keeps the reader's own text, without the note added for parse failures.
        check.reason = std::move(failed->text);
        return check;
    }
    ReadResult<MinisignSignature> signature = ParseSignature(std::get<std::string>(text));
    if (auto* failed = std::get_if<ReadError>(&signature)) {
        check.reason = check.signatureFile + ": " + failed->text + " (not a minisign signature)";
        return check;
    }
    Judge(policy, std::get<MinisignSignature>(signature), data, check);
    return check;
}

}  // namespace fwu
