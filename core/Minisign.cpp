#include "Minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "FileAccess.h"
#include "RawImageFile.h"

namespace fwu {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// minisign reads each line with fgets into a buffer of a fixed size; these are its sizes
// (the room includes fgets' terminating NUL), so that a line is cut where minisign cuts it.
constexpr std::size_t kCommentRoom = 1024;
constexpr std::size_t kTrustedCommentRoom = 8192;
constexpr std::size_t kSignatureRoom = 103;        // the base64 of 74 bytes, CR LF, NUL
constexpr std::size_t kGlobalSignatureRoom = 91;   // the base64 of 64 bytes, CR LF, NUL
constexpr std::size_t kPublicKeyRoom = 59;         // the base64 of 42 bytes, CR LF, NUL
static_assert(kCommentRoom + kSignatureRoom + kTrustedCommentRoom + kGlobalSignatureRoom <=
              kMinisignReadLimit);

ReadError LineError(std::size_t index, const std::string& what) {
    return {"line " + std::to_string(index + 1) + ": " + what};
}

// One line as minisign sees it: the bytes fgets read, and their text, which ends at the
// first NUL, CR or LF (minisign's trim() ends a line at every CR and LF).
struct Line {
    std::string_view read;
    std::string_view text;
};

// The text read like fgets: each Next() takes at most room - 1 bytes, through the first LF.
class LineReader {
public:
    explicit LineReader(std::string_view text) : rest(text) {}

    std::optional<Line> Next(std::size_t room) {
        if (rest.empty()) return std::nullopt;
        const std::size_t lf = rest.substr(0, room - 1).find('\n');
        const std::string_view read = rest.substr(0, lf == std::string_view::npos ? room - 1 : lf + 1);
        rest.remove_prefix(read.size());
        const std::string_view upToNul = read.substr(0, read.find('\0'));
        return Line{read, upToNul.substr(0, upToNul.find_first_of("\r\n"))};
    }

private:
    std::string_view rest;
};

// Why minisign refuses a line that must end within its buffer, or empty when it does. Its
// trim() looks for the LF only up to the first NUL.
std::string NotWhole(const Line& line, std::size_t room) {
    const std::size_t lf = line.read.find('\n');
    const std::size_t nul = line.read.find('\0');
    if (nul < lf) return "holds a NUL byte";
    if (lf != std::string_view::npos) return {};
    if (line.read.size() < room - 1) return "the file ends within it";
    return "longer than " + std::to_string(room - 2) + " bytes";
}

// The next line, or why there is none.
ReadResult<Line> NextLine(LineReader& reader, std::size_t index, std::size_t count,
                          std::size_t room, bool mustBeWhole) {
    const std::optional<Line> line = reader.Next(room);
    if (!line) {
        if (index == 0) return ReadError{"empty"};
        return ReadError{"ends after line " + std::to_string(index) + " of " + std::to_string(count)};
    }
    if (std::string why = mustBeWhole ? NotWhole(*line, room) : std::string(); !why.empty()) {
        return LineError(index, why);
    }
    return *line;
}

ReadResult<std::string> Comment(std::string_view line, std::string_view prefix, std::size_t index) {
    if (!line.starts_with(prefix)) {
        return LineError(index, "does not start with \"" + std::string(prefix) + "\"");
    }
    return std::string(line.substr(prefix.size()));
}

// minisign's decoder ignores the unused low bits of the last base64 digit before the padding;
// libsodium's requires them to be zero. Clearing them makes libsodium read what minisign reads.
std::string WithoutUnusedBits(std::string_view line) {
    static constexpr std::string_view kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text(line);
    const std::size_t padding = text.size() - std::min(text.size(), text.find_last_not_of('=') + 1);
    if (padding == 0 || padding > 2 || text.size() <= padding) return text;
    char& last = text[text.size() - padding - 1];
    const std::size_t value = kDigits.find(last);
    if (value != std::string_view::npos) last = kDigits[value & (padding == 1 ? ~0x3u : ~0xFu)];
    return text;
}

// The base64 line's bytes, which must number exactly N.
template <std::size_t N>
ReadResult<std::array<std::uint8_t, N>> Decode(std::string_view line, std::size_t index,
                                               const char* what) {
    const std::string text = WithoutUnusedBits(line);
    std::array<std::uint8_t, N + 1> bytes{};
    std::size_t length = 0;
    const char* end = nullptr;
    const bool decoded =
        sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          &end, sodium_base64_VARIANT_ORIGINAL) == 0;
    if (!decoded || end != text.data() + text.size() || length != N) {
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
    // minisign takes any first line as the comment, and reads nothing past the key's line.
    LineReader reader(text);
    std::string error;
    Line comment, encoded;
    MinisignPublicKey key;
    std::array<std::uint8_t, 42> bytes{};
    if (!Take(NextLine(reader, 0, 2, kCommentRoom, false), comment, error) ||
        !Take(NextLine(reader, 1, 2, kPublicKeyRoom, false), encoded, error) ||
        !Take(Decode<42>(encoded.text, 1, "a 42-byte public key"), bytes, error)) {
        return ReadError{error};
    }
    if (bytes[0] != 'E' || bytes[1] != 'd') return LineError(1, "not an Ed25519 public key");
    key.untrustedComment = comment.text.starts_with(kUntrustedPrefix)
                               ? comment.text.substr(kUntrustedPrefix.size())
                               : comment.text;
    std::copy_n(bytes.begin() + 2, 8, key.keyId.begin());
    std::copy_n(bytes.begin() + 10, 32, key.key.begin());
    return key;
}

ReadResult<MinisignSignature> ParseSignature(std::string_view text) {
    // minisign reads four lines and nothing past them; the first three must end within its
    // buffers, the fourth is what fits.
    LineReader reader(text);
    std::string error;
    Line lines[4];
    MinisignSignature sig;
    std::array<std::uint8_t, 74> bytes{};
    if (!Take(NextLine(reader, 0, 4, kCommentRoom, true), lines[0], error) ||
        !Take(Comment(lines[0].text, kUntrustedPrefix, 0), sig.untrustedComment, error) ||
        !Take(NextLine(reader, 1, 4, kSignatureRoom, true), lines[1], error) ||
        !Take(Decode<74>(lines[1].text, 1, "a 74-byte signature"), bytes, error) ||
        !Take(NextLine(reader, 2, 4, kTrustedCommentRoom, true), lines[2], error) ||
        !Take(Comment(lines[2].text, kTrustedPrefix, 2), sig.trustedComment, error) ||
        !Take(NextLine(reader, 3, 4, kGlobalSignatureRoom, false), lines[3], error) ||
        !Take(Decode<64>(lines[3].text, 3, "a 64-byte global signature"), sig.globalSignature, error)) {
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
    InputFile file;
    if (std::string refused = OpenForReading(path, file); !refused.empty()) return ReadError{refused};
    std::string text(kMinisignReadLimit, '\0');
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
