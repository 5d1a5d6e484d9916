// Splits a text stream into lines for the HEX reader, in bounded memory.
//
// LF, CR LF or a CR alone (old Mac files) ends a line, so every such file reads alike
// whatever the platform's text mode would do. Only
// the first kKeep characters of a line are kept; the rest is read and thrown away while the
// line end is searched, so a line of any length, or input with no line end at all, costs at
// most one read chunk plus one kept line. Internal to the core's image side.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>

namespace fwu {

class HexLineSource {
public:
    // Positions 0..kKeep-1 are more than a record can ever use (255 data bytes end at 519,
    // their checksum at 520), so a longer line reads exactly like its first kKeep characters.
    static constexpr std::size_t kKeep = 521;

    // `in` must outlive this object; it is read in large chunks from its current position.
    explicit HexLineSource(std::istream& in);

    // Moves to the next line. False at the end of the input or when a read fails.
    bool Next();

    // The current line's kept characters, followed by a NUL at Length(). Valid until the
    // next call of Next().
    const char* Text() const { return text; }
    // The current line's length without its line end, at most kKeep.
    std::size_t Length() const { return length; }
    // 1-based number of the current line.
    long LineNumber() const { return number; }

    // True when Next() stopped because the stream failed, not because the input ended.
    bool Failed() const { return failed; }
    // errno as it was when the stream failed (0 when the stream did not say).
    int FailureErrno() const { return failureErrno; }

private:
    static constexpr std::size_t kChunk = 64 * 1024;

    bool Refill();
    bool SkipLfAfterCr();
    bool LineAcrossChunks();
    void SetLine(char* start, std::uint64_t total);

    std::istream& in;
    std::unique_ptr<char[]> chunk;
    std::size_t pos = 0;
    std::size_t end = 0;
    bool inputEnded = false;
    bool afterCr = false;  // the last line ended with a CR: an LF next is part of its end
    bool failed = false;
    int failureErrno = 0;

    // A line that lies wholly in the chunk is used in place (its line end becomes the NUL);
    // one that spans chunks is gathered here. One spare character so that a CR right after
    // kKeep others is still seen, one for the NUL.
    std::array<char, kKeep + 2> line{};
    char* text = line.data();
    std::size_t length = 0;
    long number = 0;
};

}  // namespace fwu
