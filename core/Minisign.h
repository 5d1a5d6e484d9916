// minisign's public key (.pub) and signature (.minisig) files, read without any cryptography:
// the byte layout and the text lines only. Checking a signature is SignatureVerifier.h.
//
// Key file: a comment line (minisign writes "untrusted comment: <text>"), then the base64 of
// 42 bytes: algorithm "Ed", key ID (8 bytes), Ed25519 public key (32 bytes).
// Signature file: "untrusted comment: <text>", the base64 of 74 bytes (algorithm "ED" = the
// BLAKE2b-512 hash of the file was signed, "Ed" = the file itself; key ID; Ed25519
// signature), "trusted comment: <text>", the base64 of the 64-byte global signature over the
// signature and the trusted comment's text.
// What is accepted is exactly what `minisign -V` (0.11) accepts: its lines are read as its
// fgets() reads them, with its buffer sizes; a line's text ends at its first CR, LF or NUL
// (so CR LF, CR CR LF and a missing last line end all read alike); what follows the last line
// it reads (a blank line, a fifth line) is ignored. A signature's first three lines must end
// within minisign's buffers (at most 1,022, 101 and 8,190 bytes before the LF) and hold no
// NUL byte; a key's first line may be anything (1,023 bytes or more run on into the next).
// The unused low bits of a base64 line's last digit are ignored, as minisign ignores them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace fwu {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
    KeyId keyId{};
    std::array<std::uint8_t, 32> key{};
    std::string untrustedComment;  // after "untrusted comment: "; the whole first line without it
};

enum class SignedData { kHash, kWholeFile };  // "ED" (minisign's default), "Ed" (legacy, -l)

struct MinisignSignature {
    SignedData signedData = SignedData::kHash;
    KeyId keyId{};
    std::array<std::uint8_t, 64> signature{};
    std::string untrustedComment;
    std::string trustedComment;  // the text after "trusted comment: "
    std::array<std::uint8_t, 64> globalSignature{};
};

// How much of a key or signature file is read: more than minisign's lines can take, so what
// lies past it (which minisign never reads either) cannot change the verdict.
inline constexpr std::size_t kMinisignReadLimit = 16 * 1024;

// Why a text is not a key or a signature ("line 2: not the base64 of a 74-byte signature").
struct ReadError {
    std::string text;
};

// Either the value or why not.
template <typename T>
using ReadResult = std::variant<T, ReadError>;

ReadResult<MinisignPublicKey> ParsePublicKey(std::string_view text);
ReadResult<MinisignSignature> ParseSignature(std::string_view text);

// Reads at most kMinisignReadLimit bytes of `path`; the error names the file
// ("fw.hex.minisig: cannot open: No such file or directory", "k.pub: line 1: ...").
ReadResult<MinisignPublicKey> ReadPublicKeyFile(const std::filesystem::path& path);
// The file's text, or why it could not be read (named), as ReadPublicKeyFile reads it.
ReadResult<std::string> ReadSmallFile(const std::filesystem::path& path);

// "8A3F21C0D94E7B15": the key ID as minisign prints it (the little-endian number in hex,
// upper case, without leading zeros).
std::string KeyIdText(const KeyId& id);

}  // namespace fwu
