#include "Minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <vector>

#include "FileAccess.h"
#include "RawImageFile.h"

namespace fwu {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

ReadError LineError(std::size_t index, const std::string& what) {
    return {"line " + std::to_string(index + 1) + ": " + what};
}

// The text's lines without their ends, or why not: exactly `count` lines, each at most
// kMaxMinisignLine long.
ReadResult<std::vector<std::string_view>> SplitLines(std::string_view text, std::size_t count) {
    if (text.size() > kMaxMinisignFileSize) {
        return ReadError{"larger than " + std::to_string(kMaxMinisignFileSize) + " bytes"};
    }
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > kMaxMinisignLine) return LineError(lines.size(), "too long");
        lines.push_back(line);
    }
    if (lines.size() < count) {
        return ReadError{lines.empty() ? std::string("empty")
                                       : "ends after line " + std::to_string(lines.size()) +
                                             " of " + std::to_string(count)};
    }
    if (lines.size() > count) return LineError(count, "more lines than a minisign file has");
    return lines;
}

ReadResult<std::string> Comment(std::string_view line, std::string_view prefix, std::size_t index) {
    if (line.substr(0, prefix.size()) != prefix) {
        return LineError(index, "does not start with \"" + std::string(prefix) + "\"");
    }
    std::string text(line.substr(prefix.size()));
    if (text.find('\0') != std::string::npos) return LineError(index, "holds a NUL byte");
    return text;
}

// The base64 line's bytes, which must number exactly N.
template <std::size_t N>
ReadResult<std::array<std::uint8_t, N>> Decode(std::string_view line, std::size_t index,
                                               const char* what) {
    std::array<std::uint8_t, N + 1> bytes{};
    std::size_t length = 0;
    const char* end = nullptr;
    const bool decoded =
        sodium_base642bin(bytes.data(), bytes.size(), line.data(), line.size(), nullptr, &length,
                          &end, sodium_base64_VARIANT_ORIGINAL) == 0;
    if (!decoded || end != line.data() + line.size() || length != N) {
        return LineError(index, std::string("not the base64 of ") + what);
    }
    std::array<std::uint8_t, N> exact{};
    std::copy_n(bytes.begin(), N, exact.begin());
    return exact;
}

template <typename T>
bool Take(ReadResult<T>&& result, T& into, std::string& error) {
    if (auto* failed = std::get_if<ReadError>(&result)) {
        error = std::move(failed->text);
        return false;
    }
    into = std::move(std::get<T>(result));
    return true;
}

template <typename T>
ReadResult<T> Named(const std::filesystem::path& path, ReadResult<T> result) {
    if (auto* failed = std::get_if<ReadError>(&result)) failed->text = DisplayName(path) + ": " + failed->text;
    return result;
}

}  // namespace

ReadResult<MinisignPublicKey> ParsePublicKey(std::string_view text) {
    std::string error;
    std::vector<std::string_view> lines;
    MinisignPublicKey key;
    std::array<std::uint8_t, 42> bytes{};
    if (!Take(SplitLines(text, 2), lines, error) ||
        !Take(Comment(lines[0], kUntrustedPrefix, 0), key.untrustedComment, error) ||
        !Take(Decode<42>(lines[1], 1, "a 42-byte public key"), bytes, error)) {
        return ReadError{error};
    }
    if (bytes[0] != 'E' || bytes[1] != 'd') return LineError(1, "not an Ed25519 public key");
    std::copy_n(bytes.begin() + 2, 8, key.keyId.begin());
    std::copy_n(bytes.begin() + 10, 32, key.key.begin());
    return key;
}

ReadResult<MinisignSignature> ParseSignature(std::string_view text) {
    std::string error;
    std::vector<std::string_view> lines;
    MinisignSignature sig;
    std::array<std::uint8_t, 74> bytes{};
    if (!Take(SplitLines(text, 4), lines, error) ||
        !Take(Comment(lines[0], kUntrustedPrefix, 0), sig.untrustedComment, error) ||
        !Take(Decode<74>(lines[1], 1, "a 74-byte signature"), bytes, error) ||
        !Take(Comment(lines[2], kTrustedPrefix, 2), sig.trustedComment, error) ||
        !Take(Decode<64>(lines[3], 3, "a 64-byte global signature"), sig.globalSignature, error)) {
        return ReadError{error};
    }
    if (bytes[0] == 'E' && bytes[1] == 'D') {
        sig.signedData = SignedData::kHash;
    } else if (bytes[0] == 'E' && bytes[1] == 'd') {
        sig.signedData = SignedData::kWholeFile;
    } else {
        return LineError(1, "unknown signature algorithm");
    }
    std::copy_n(bytes.begin() + 2, 8, sig.keyId.begin());
    std::copy_n(bytes.begin() + 10, 64, sig.signature.begin());
    return sig;
}

ReadResult<std::string> ReadSmallFile(const std::filesystem::path& path) {
    std::ifstream file;
    if (std::string refused = OpenForReading(path, file); !refused.empty()) return ReadError{refused};
    std::string text(kMaxMinisignFileSize + 1, '\0');
    errno = 0;
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad()) return ReadError{DisplayName(path) + ": read error: " + ErrnoText(errno, "I/O error")};
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

ReadResult<MinisignPublicKey> ReadPublicKeyFile(const std::filesystem::path& path) {
    ReadResult<std::string> text = ReadSmallFile(path);
    if (auto* failed = std::get_if<ReadError>(&text)) return std::move(*failed);
    return Named(path, ParsePublicKey(std::get<std::string>(text)));
}

ReadResult<MinisignSignature> ReadSignatureFile(const std::filesystem::path& path) {
    ReadResult<std::string> text = ReadSmallFile(path);
    if (auto* failed = std::get_if<ReadError>(&text)) return std::move(*failed);
    return Named(path, ParseSignature(std::get<std::string>(text)));
}

std::string KeyIdText(const KeyId& id) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (auto byte = id.rbegin(); byte != id.rend(); ++byte) {
        text += kDigits[*byte >> 4];
        text += kDigits[*byte & 0xF];
    }
    // minisign prints the number without leading zeros.
    const std::size_t first = std::min(text.find_first_not_of('0'), text.size() - 1);
    return text.substr(first);
}

}  // namespace fwu
