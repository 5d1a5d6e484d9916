#include "HexLineSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fwu {

HexLineSource::HexLineSource(std::istream& input)
    : in(input), chunk(std::make_unique<char[]>(kChunk)) {}

bool HexLineSource::Refill() {
    if (inputEnded || failed) return false;
    errno = 0;
    in.read(chunk.get(), static_cast<std::streamsize>(kChunk));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (in.bad()) {
        failed = true;
        failureErrno = errno;
        return false;
    }
    if (got == 0) {
        inputEnded = true;
        return false;
    }
    pos = 0;
    end = got;
    return true;
}

bool HexLineSource::Next() {
    if (pos == end && !Refill()) return false;
    char* start = chunk.get() + pos;
    auto* lineEnd = static_cast<char*>(std::memchr(start, '\n', end - pos));
    if (!lineEnd) return LineAcrossChunks();
    const auto piece = static_cast<std::size_t>(lineEnd - start);
    pos += piece + 1;
    SetLine(start, piece, piece > 0 ? start[piece - 1] : '\0');
    return true;
}

// The slow way for a line that the current chunk does not end: keep its start, skip the rest.
bool HexLineSource::LineAcrossChunks() {
    std::uint64_t total = 0;  // characters of the line, kept or not
    std::size_t kept = 0;
    char last = '\0';
    for (;;) {
        const char* start = chunk.get() + pos;
        const auto* lineEnd = static_cast<const char*>(std::memchr(start, '\n', end - pos));
        const std::size_t piece = lineEnd ? static_cast<std::size_t>(lineEnd - start) : end - pos;
        const std::size_t take = std::min(piece, line.size() - 1 - kept);
        std::memcpy(line.data() + kept, start, take);
        kept += take;
        if (piece > 0) last = start[piece - 1];
        total += piece;
        pos += piece;
        if (lineEnd) {
            ++pos;
            break;
        }
        if (!Refill()) {
            if (failed) return false;
            break;  // the input's last line has no line end
        }
    }
    SetLine(line.data(), total, last);
    return true;
}

// `start` holds at least min(total, kKeep + 1) characters of the line and one more that may
// be overwritten.
void HexLineSource::SetLine(char* start, std::uint64_t total, char last) {
    ++number;
    const std::uint64_t withoutCr = total - (last == '\r' ? 1 : 0);
    length = static_cast<std::size_t>(std::min<std::uint64_t>(withoutCr, kKeep));
    text = start;
    text[length] = '\0';
}

}  // namespace fwu
