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

namespace {

// The first CR or LF in [start, end), or nullptr.
char* FindLineEnd(char* start, char* end) {
    char* found = std::find_if(start, end, [](char c) { return c == '\n' || c == '\r'; });
    return found == end ? nullptr : found;
}

}  // namespace

// After a line that a CR ended: an LF right behind it belongs to the same line end.
bool HexLineSource::SkipLfAfterCr() {
    if (!afterCr) return true;
    if (pos == end && !Refill()) return false;
    afterCr = false;
    if (chunk[pos] == '\n') ++pos;
    return true;
}

bool HexLineSource::Next() {
    if (!SkipLfAfterCr()) return false;
    if (pos == end && !Refill()) return false;
    char* start = chunk.get() + pos;
    char* lineEnd = FindLineEnd(start, chunk.get() + end);
    if (!lineEnd) return LineAcrossChunks();
    const auto piece = static_cast<std::size_t>(lineEnd - start);
    pos += piece + 1;
    afterCr = *lineEnd == '\r';
    SetLine(start, piece);
    return true;
}

// The slow way for a line that the current chunk does not end: keep its start, skip the rest.
bool HexLineSource::LineAcrossChunks() {
    std::uint64_t total = 0;  // characters of the line, kept or not
    std::size_t kept = 0;
    for (;;) {
        char* start = chunk.get() + pos;
        const char* lineEnd = FindLineEnd(start, chunk.get() + end);
        const std::size_t piece = lineEnd ? static_cast<std::size_t>(lineEnd - start) : end - pos;
        const std::size_t take = std::min(piece, line.size() - 1 - kept);
        std::memcpy(line.data() + kept, start, take);
        kept += take;
        total += piece;
        pos += piece;
        if (lineEnd) {
            afterCr = *lineEnd == '\r';
            ++pos;
            break;
        }
        if (!Refill()) {
            if (failed) return false;
            break;  // the input's last line has no line end
        }
    }
    SetLine(line.data(), total);
    return true;
}

// `start` holds at least min(total, kKeep) characters of the line and one more that may be
// overwritten.
void HexLineSource::SetLine(char* start, std::uint64_t total) {
    ++number;
    length = static_cast<std::size_t>(std::min<std::uint64_t>(total, kKeep));
    text = start;
    text[length] = '\0';
}

}  // namespace fwu
