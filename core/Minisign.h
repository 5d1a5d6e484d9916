// minisign's public key (.pub) and signature (.minisig) files, read without any cryptography:
// the byte layout and the text lines only. Checking a signature is SignatureVerifier.h.
//
// Key file: "untrusted comment: <text>" then the base64 of 42 bytes: algorithm "Ed", key ID
// (8 bytes), Ed25519 public key (32 bytes).
// Signature file: "untrusted comment: <text>", the base64 of 74 bytes (algorithm "ED" = the
// BLAKE2b-512 hash of the file was signed, "Ed" = the file itself; key ID; Ed25519
// signature), "trusted comment: <text>", the base64 of the 64-byte global signature over the
// signature and the trusted comment's text.
// Lines end with LF or CR LF; the last line end may be missing. Anything else is refused:
// missing, extra or over-long lines, a wrong prefix, base64 that does not decode to exactly
// the length, an unknown algorithm, input over kMaxMinisignFileSize.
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
    std::string untrustedComment;  // the text after "untrusted comment: "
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

// Key and signature files are a few hundred bytes; nothing larger is read.
inline constexpr std::size_t kMaxMinisignFileSize = 4096;
// Longest line accepted (a trusted comment given with -t); minisign's own limits are larger,
// but no line of a file under kMaxMinisignFileSize can be longer anyway.
inline constexpr std::size_t kMaxMinisignLine = 2048;

// Why a text is not a key or a signature ("line 2: not the base64 of a 74-byte signature").
struct ReadError {
    std::string text;
};

// Either the value or why not.
template <typename T>
using ReadResult = std::variant<T, ReadError>;

ReadResult<MinisignPublicKey> ParsePublicKey(std::string_view text);
ReadResult<MinisignSignature> ParseSignature(std::string_view text);

// Reads at most kMaxMinisignFileSize + 1 bytes of `path`; the error names the file
// ("fw.hex.minisig: cannot open: No such file or directory", "k.pub: line 1: ...").
ReadResult<MinisignPublicKey> ReadPublicKeyFile(const std::filesystem::path& path);
ReadResult<MinisignSignature> ReadSignatureFile(const std::filesystem::path& path);
// The file's text, or why it could not be read (named); used by the two above.
ReadResult<std::string> ReadSmallFile(const std::filesystem::path& path);

// "8A3F21C0D94E7B15": the key ID as minisign prints it (the little-endian number in hex,
// upper case, without leading zeros).
std::string KeyIdText(const KeyId& id);

}  // namespace fwu
