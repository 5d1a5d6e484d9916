#include "HexReader.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "FileAccess.h"
#include "HexLineSource.h"
#include "RawImageFile.h"

namespace fwu {
namespace {

constexpr std::size_t kMinRecordLength = 11;  // ':' count(2) address(4) type(2) checksum(2)

enum RecordType : int {
    kData = 0x00,
    kEndOfFile = 0x01,
    kSegmentAddress = 0x02,
    kStartSegment = 0x03,
    kLinearAddress = 0x04,
    kStartLinear = 0x05,
};

// Hex digit values; every other character, the NUL behind a line included, reads as 0.
constexpr std::array<std::uint8_t, 256> kDigit = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    return table;
}();

// One record line. The byte at position p may be read when p + 1 <= length: its low digit may
// then be the NUL behind the line, so a line lacking only its last digit still gives a byte.
struct RecordLine {
    const char* text;
    std::size_t length;
    long number;

    std::uint8_t Byte(std::size_t p) const {
        return static_cast<std::uint8_t>(kDigit[static_cast<unsigned char>(text[p])] << 4 |
                                         kDigit[static_cast<unsigned char>(text[p + 1])]);
    }
    // Position of data byte i; the record checksum follows the last data byte.
    static std::size_t DataPos(std::size_t i) { return 9 + 2 * i; }
    bool CanRead(std::size_t p) const { return p + 1 <= length; }
};

enum class Step { kGoOn, kEnd, kFail };

// Applies record lines to the image and keeps the report's counts.
class HexRecords {
public:
    HexRecords(const std::string& fileName, Image& image, FileReport& fileReport)
        : name(fileName), out(image), report(fileReport) {}

    Step Take(const RecordLine& line);
    bool SawRecord() const { return sawRecord; }

private:
    Step Data(const RecordLine& line, std::size_t count, std::uint32_t address);
    Step ExtendedAddress(const RecordLine& line, std::size_t count, int type);
    static unsigned RecordSum(const RecordLine& line, std::size_t count);
    void CheckChecksum(const RecordLine& line, std::size_t count, unsigned sum);
    void NoteStored(std::uint64_t first, std::uint64_t last);
    Step Fail(FileResult result, const RecordLine& line, const char* what);

    const std::string& name;
    Image& out;
    FileReport& report;
    std::uint64_t base = 0;  // from the last 02 or 04 record
    bool sawRecord = false;
};

Step HexRecords::Take(const RecordLine& line) {
    if (line.length < kMinRecordLength || line.text[0] != ':') return Step::kGoOn;
    sawRecord = true;
    const std::size_t count = line.Byte(1);
    const auto address = static_cast<std::uint32_t>(line.Byte(3) << 8 | line.Byte(5));
    const int type = line.Byte(7);
    if (type == kData) return Data(line, count, address);
    CheckChecksum(line, count, RecordSum(line, count));
    switch (type) {
        case kSegmentAddress:
        case kLinearAddress: return ExtendedAddress(line, count, type);
        case kStartSegment:
        case kStartLinear: return Step::kGoOn;  // start addresses mean nothing to the device
        default:
            report.endLine = line.number;
            report.endType = type;
            return Step::kEnd;
    }
}

// Data records are most of every file: their bytes are decoded once, for the image and for
// the checksum alike.
Step HexRecords::Data(const RecordLine& line, std::size_t count, std::uint32_t address) {
    if (count > 0 && !line.CanRead(RecordLine::DataPos(count - 1))) {
        return Fail(FileResult::kRecordTooShort, line, "record too short for its byte count");
    }
    std::array<std::uint8_t, 255> bytes;
    unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFFu);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = line.Byte(RecordLine::DataPos(i));
        sum += bytes[i];
    }
    CheckChecksum(line, count, sum);
    ++report.dataRecords;
    // 64-bit so that a base near 4 GiB cannot wrap round into the image.
    const std::uint64_t first = base + address;
    const std::uint64_t storedEnd = std::min<std::uint64_t>(first + count, kImageSize);
    const std::size_t stored = first < storedEnd ? static_cast<std::size_t>(storedEnd - first) : 0;
    if (stored > 0) {
        std::copy_n(bytes.begin(), stored, out.begin() + static_cast<std::ptrdiff_t>(first));
        NoteStored(first, first + stored - 1);
    }
    report.bytesStored += static_cast<long>(stored);
    report.bytesDropped += static_cast<long>(count - stored);
    return Step::kGoOn;
}

Step HexRecords::ExtendedAddress(const RecordLine& line, std::size_t count, int type) {
    if (count != 2) {
        return Fail(FileResult::kBadRecord, line, "extended address record must hold 2 bytes");
    }
    if (!line.CanRead(RecordLine::DataPos(1))) {
        return Fail(FileResult::kRecordTooShort, line, "record too short for its byte count");
    }
    const std::uint64_t value =
        static_cast<std::uint64_t>(line.Byte(RecordLine::DataPos(0)) << 8 |
                                   line.Byte(RecordLine::DataPos(1)));
    base = type == kSegmentAddress ? value << 4 : value << 16;
    return Step::kGoOn;
}

// Sum of the count, address, type and data bytes the record has room for.
unsigned HexRecords::RecordSum(const RecordLine& line, std::size_t count) {
    unsigned sum = 0;
    for (std::size_t p = 1; p < RecordLine::DataPos(count) && line.CanRead(p); p += 2) {
        sum += line.Byte(p);
    }
    return sum;
}

// Wrong checksums are counted, never enforced: the device has always been given such data.
// A line cut short before both checksum digits has no checksum to judge.
void HexRecords::CheckChecksum(const RecordLine& line, std::size_t count, unsigned sum) {
    const std::size_t checksumPos = RecordLine::DataPos(count);
    if (checksumPos + 2 > line.length) return;
    if (((sum + line.Byte(checksumPos)) & 0xFFu) == 0) return;
    ++report.badChecksumRecords;
    if (report.badChecksumLines.size() < kMaxBadChecksumLines) {
        report.badChecksumLines.push_back(line.number);
    }
}

void HexRecords::NoteStored(std::uint64_t first, std::uint64_t last) {
    const auto lo = static_cast<std::uint32_t>(first);
    const auto hi = static_cast<std::uint32_t>(last);
    if (report.bytesStored == 0) {
        report.lowestAddress = lo;
        report.highestAddress = hi;
        return;
    }
    report.lowestAddress = std::min(report.lowestAddress, lo);
    report.highestAddress = std::max(report.highestAddress, hi);
}

Step HexRecords::Fail(FileResult result, const RecordLine& line, const char* what) {
    report = FileReport{};
    report.result = result;
    report.message = name + ":" + std::to_string(line.number) + ": " + what;
    return Step::kFail;
}

// How much of the last line a report keeps to show.
constexpr std::size_t kLastLineShown = 48;

}  // namespace

FileReport ReadHex(std::istream& in, const std::string& name, Image& out) {
    FileReport report;
    report.name = name;
    out.fill(kHexFill);
    HexLineSource lines(in);
    HexRecords records(name, out, report);
    std::string lastText;
    while (lines.Next()) {
        const Step step = records.Take({lines.Text(), lines.Length(), lines.LineNumber()});
        if (step != Step::kGoOn) return report;
        lastText.assign(lines.Text(), std::min(lines.Length(), kLastLineShown));
    }
    if (lines.Failed()) {
        return FailedReport(FileResult::kReadError,
                       name + ": read error: " + ErrnoText(lines.FailureErrno(), "I/O error"));
    }
    if (!records.SawRecord()) {
        return FailedReport(FileResult::kNotHex, name + ": not an Intel HEX file: no records found");
    }
    report.endRecordMissing = true;
    report.lastLine = lines.LineNumber();
    report.lastLineText = std::move(lastText);
    return report;
}

FileReport ReadHexFile(const std::filesystem::path& path, Image& out) {
    InputFile file;
    if (std::string refused = OpenForReading(path, file, kMaxFirmwareFileSize); !refused.empty()) {
        return FailedReport(FileResult::kCannotOpen, std::move(refused));
    }
    return ReadHex(file, DisplayName(path), out);
}

}  // namespace fwu
