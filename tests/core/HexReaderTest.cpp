// The Intel HEX reader: a table of small texts with the image and report each must give, read
// with LF and with CR LF line ends; then what only a real file or a long input can show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "HexReader.h"
#include "ImageTestFiles.h"
#include "RawImageFile.h"

namespace fwu {
namespace {

using test::HexRecord;
using test::ImageWith;

// Returns `count` bytes counting up from `first`, wrapping modulo 256; Ramp(255, 1), for example,
// gives 1 through 255.
std::vector<std::uint8_t> Ramp(std::size_t count, std::uint8_t first = 0) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// Takes the image by value and returns a copy with `bytes` written from `address` on.
Image With(Image image, std::size_t address, const std::vector<std::uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(address));
    return image;
}

// An image of fill bytes with `bytes` placed at `address`.
Image ImageFrom(std::size_t address, const std::vector<std::uint8_t>& bytes) {
    return With(ImageWith(kHexFill), address, bytes);
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The defaults describe a read that gives kOk, an image of only fill bytes, no data records and no
// end record; each case sets only the fields it changes. An `endType` of -1 means "no end record"
// and is also checked against endRecordMissing.
struct HexCase {
    const char* name;
    std::vector<std::string> lines = {};
    Image expected = ImageWith(kHexFill);
    FileResult result = FileResult::kOk;
    std::string message = {};
    long stored = 0;
    long dropped = 0;
    long records = 0;
    // Line numbers count from 1.
    std::vector<long> badChecksumLines = {};
    std::uint32_t lowest = 0;
    std::uint32_t highest = 0;
    long endLine = 0;
    int endType = -1;
    long badChecksums = -1;  // -1: as many as badChecksumLines lists
    // When false, the last line gets no line end, to test input that stops in mid-line.
    bool finalLineEnd = true;
};

// Lets googletest print a failing case by its name instead of dumping its bytes.
void PrintTo(const HexCase& c, std::ostream* os) { *os << c.name; }

std::vector<HexCase> OkCases() {
    // Worked numbers. A record at 0x3FF8 with 16 bytes reaches 0x4007, so 8 bytes are stored and 8
    // dropped. At 0xFFF8 all 16 bytes are dropped rather than wrapping to 0x0000. Segment 0x0100
    // times 16 plus offset 0x10 gives 0x1010. A missing last digit reads as 0, so "AAB" stores
    // 0xAA and 0xB0. A non-hex character also reads as 0: "G5" gives 0x05. Ramp(255, 1) at 0x100
    // fills 0x100 through 0x1FE.
    return {
        {.name = "EndOfFileRecordOnly", .lines = {":00000001FF"}, .endLine = 1, .endType = 1},
        {.name = "SingleDataRecord", .lines = {":0400100001020304E2"},
         .expected = ImageWith(kHexFill, 0x10, {1, 2, 3, 4}), .stored = 4, .records = 1,
         .lowest = 0x10, .highest = 0x13},
        {.name = "RecordCrossingImageEndKeepsItsLowerPart",
         .lines = {HexRecord(0, 0x3FF8, Ramp(16))}, .expected = ImageFrom(0x3FF8, Ramp(8)),
         .stored = 8, .dropped = 8, .records = 1, .lowest = 0x3FF8, .highest = 0x3FFF},
        {.name = "RecordOutsideImageIsDroppedAndReadingGoesOn",
         .lines = {HexRecord(0, 0x8000, {0x11, 0x22}), HexRecord(0, 0, {0x33})},
         .expected = ImageWith(kHexFill, 0, {0x33}), .stored = 1, .dropped = 2, .records = 2},
        {.name = "SixteenBitAddressesDoNotWrap", .lines = {HexRecord(0, 0xFFF8, Ramp(16))},
         .dropped = 16, .records = 1},
        {.name = "LinearAddressZeroBeforeData",
         .lines = {":020000040000FA", ":0400100001020304E2", ":00000001FF"},
         .expected = ImageWith(kHexFill, 0x10, {1, 2, 3, 4}), .stored = 4, .records = 1,
         .lowest = 0x10, .highest = 0x13, .endLine = 3, .endType = 1},
        {.name = "LinearAddressAboveImageDropsUntilReset",
         .lines = {HexRecord(4, 0, {0, 1}), HexRecord(0, 0, {0xAA}), HexRecord(4, 0, {0, 0}),
                   HexRecord(0, 1, {0xBB})},
         .expected = ImageWith(kHexFill, 1, {0xBB}), .stored = 1, .dropped = 1, .records = 2,
         .lowest = 1, .highest = 1},
        {.name = "SegmentAddressIsSixteenTimesItsValue",
         .lines = {HexRecord(2, 0, {0x01, 0x00}), HexRecord(0, 0x0010, {0xCC, 0xDD})},
         .expected = ImageWith(kHexFill, 0x1010, {0xCC, 0xDD}), .stored = 2, .records = 1,
         .lowest = 0x1010, .highest = 0x1011},
        {.name = "LatestAddressRecordOfEitherKindApplies",
         .lines = {HexRecord(4, 0, {0, 1}), HexRecord(2, 0, {0x00, 0x20}),
                   HexRecord(0, 0, {0xEE})},
         .expected = ImageWith(kHexFill, 0x200, {0xEE}), .stored = 1, .records = 1,
         .lowest = 0x200, .highest = 0x200},
        {.name = "BaseNearFourGigabytesDoesNotWrapIntoImage",
         .lines = {HexRecord(4, 0, {0xFF, 0xFF}), HexRecord(0, 0xFFF0, Ramp(32))},
         .dropped = 32, .records = 1},
        {.name = "StartAddressRecordsAreSkipped",
         .lines = {HexRecord(3, 0, {0, 0, 0x12, 0x34}), HexRecord(5, 0, {0, 0, 0x12, 0x34}),
                   HexRecord(0, 0, {0x42})},
         .expected = ImageWith(kHexFill, 0, {0x42}), .stored = 1, .records = 1},
        {.name = "LowerCaseDigits",
         .lines = {":0400100001020304e2", Lower(HexRecord(0, 0x20, {0xAB, 0xCD}))},
         .expected = With(ImageWith(kHexFill, 0x10, {1, 2, 3, 4}), 0x20, {0xAB, 0xCD}),
         .stored = 6, .records = 2,
         .lowest = 0x10, .highest = 0x21},
        {.name = "WrongChecksumsAreCountedAndDataKept",
         .lines = {":0400100001020304E3", HexRecord(0, 0, {1}), ":0100010002FF"},
         .expected = With(ImageWith(kHexFill, 0, {1, 2}), 0x10, {1, 2, 3, 4}), .stored = 6,
         .records = 3,
         .badChecksumLines = {1, 3}, .lowest = 0, .highest = 0x13},
        {.name = "TenCharacterLineIsSkipped", .lines = {":00000001F", HexRecord(0, 0, {0x55})},
         .expected = ImageWith(kHexFill, 0, {0x55}), .stored = 1, .records = 1},
        {.name = "LineLackingOnlyItsLastDigitStoresHighDigit", .lines = {":02000000AAB"},
         .expected = ImageWith(kHexFill, 0, {0xAA, 0xB0}), .stored = 2, .records = 1,
         .highest = 1},
        {.name = "LaterRecordOverwritesEarlier",
         .lines = {HexRecord(0, 5, {1, 2}), HexRecord(0, 6, {9})},
         .expected = ImageWith(kHexFill, 5, {1, 9}), .stored = 3, .records = 2, .lowest = 5,
         .highest = 6},
        {.name = "EndOfFileRecordStopsReading",
         .lines = {HexRecord(0, 0, {1}), ":00000001FF", HexRecord(0, 1, {2})},
         .expected = ImageWith(kHexFill, 0, {1}), .stored = 1, .records = 1, .endLine = 2,
         .endType = 1},
        {.name = "TypeAboveFiveStopsReading",
         .lines = {HexRecord(6, 0, {}), HexRecord(0, 0, {1})}, .endLine = 1, .endType = 6},
        {.name = "NonHexCharactersReadAsZero", .lines = {":01000000G5XX"},
         .expected = ImageWith(kHexFill, 0, {0x05}), .stored = 1, .records = 1,
         .badChecksumLines = {1}},
        {.name = "LineCutBeforeChecksumHasNoChecksumToJudge", .lines = {":0100000055"},
         .expected = ImageWith(kHexFill, 0, {0x55}), .stored = 1, .records = 1},
        {.name = "LongestRecordFillsPositionsUpTo519",
         .lines = {HexRecord(0, 0x100, Ramp(255, 1))}, .expected = ImageFrom(0x100, Ramp(255, 1)),
         .stored = 255, .records = 1, .lowest = 0x100, .highest = 0x1FE},
        {.name = "LastLineWithoutLineEnd", .lines = {HexRecord(0, 0, {7})},
         .expected = ImageWith(kHexFill, 0, {7}), .stored = 1, .records = 1,
         .finalLineEnd = false},
    };
}

// Ten one-byte records, each with a checksum that does not match.
std::vector<HexCase> BadChecksumListCase() {
    HexCase many{.name = "OnlyTheFirstBadChecksumLinesAreListed"};
    // Records for 0x1000..0x1009 holding one 0x00 each, all with checksum FF.
    for (unsigned i = 0; i < 10; ++i) {
        // The decimal digits 1000 to 1009 read as the hex addresses 0x1000 to 0x1009; each correct
        // checksum (0xEF down to 0xE6) differs from FF.
        many.lines.push_back(":01" + std::to_string(1000 + i) + "0000FF");
    }
    many.expected = ImageFrom(0x1000, std::vector<std::uint8_t>(10, 0));
    many.stored = 10;
    many.records = 10;
    // All ten bad checksums are counted, but only the first eight line numbers are expected in the
    // list.
    many.badChecksums = 10;
    many.badChecksumLines = {1, 2, 3, 4, 5, 6, 7, 8};
    many.lowest = 0x1000;
    many.highest = 0x1009;
    return {many};
}

std::vector<HexCase> ErrorCases() {
    const std::string tooShort = "t.hex:1: record too short for its byte count";
    const std::string notHex = "t.hex: not an Intel HEX file: no records found";
    return {
        {.name = "LineTooShortForByteCount", .lines = {":02000000AA"},
         .result = FileResult::kRecordTooShort, .message = tooShort},
        {.name = "TooShortErrorCountsEveryLine",
         .lines = {"junk", "", HexRecord(0, 0, {1}), ":02000000AA"},
         .result = FileResult::kRecordTooShort,
         .message = "t.hex:4: record too short for its byte count"},
        {.name = "AddressRecordTooShort", .lines = {":0200000400"},
         .result = FileResult::kRecordTooShort, .message = tooShort},
        {.name = "AddressRecordWithOneByte", .lines = {HexRecord(4, 0, {0})},
         .result = FileResult::kBadRecord,
         .message = "t.hex:1: extended address record must hold 2 bytes"},
        {.name = "EmptyFile", .lines = {}, .result = FileResult::kNotHex, .message = notHex},
        {.name = "LeadingBlankBeforeColonIsNoRecord", .lines = {" :00000001FF"},
         .result = FileResult::kNotHex, .message = notHex},
        {.name = "HtmlPage", .lines = {"<!DOCTYPE html>", "<html><body>:-)</body></html>"},
         .result = FileResult::kNotHex, .message = notHex},
    };
}

// Joins the three lists into one parameter list; each `more` is a copy of its vector.
std::vector<HexCase> AllCases() {
    std::vector<HexCase> all = OkCases();
    for (auto more : {BadChecksumListCase(), ErrorCases()}) {
        all.insert(all.end(), more.begin(), more.end());
    }
    return all;
}

// Puts `lineEnd` after every line, and after the last one only when finalLineEnd is set; no lines
// give an empty text.
std::string Join(const HexCase& c, const std::string& lineEnd) {
    std::string text;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        text += c.lines[i];
        if (i + 1 < c.lines.size() || c.finalLineEnd) text += lineEnd;
    }
    return text;
}

// Each case is paired with each of the three line ends.
class HexCaseTest : public ::testing::TestWithParam<std::tuple<HexCase, std::string>> {};

TEST_P(HexCaseTest, GivesImageAndReport) {
    const auto& [c, lineEnd] = GetParam();
    std::istringstream in(Join(c, lineEnd));
    Image image;
    const FileReport report = ReadHex(in, "t.hex", image);

    EXPECT_EQ(report.result, c.result);
    EXPECT_EQ(report.message, c.message);
    if (c.result != FileResult::kOk) return;  // the image is not meaningful then
    // Prints the two image checksums rather than 16 KiB of bytes.
    EXPECT_TRUE(image == c.expected) << "checksum " << ImageChecksum(image) << " instead of "
                                     << ImageChecksum(c.expected);
    EXPECT_EQ(report.bytesStored, c.stored);
    EXPECT_EQ(report.bytesDropped, c.dropped);
    EXPECT_EQ(report.dataRecords, c.records);
    // -1 means the expected count is the length of badChecksumLines; BadChecksumListCase sets 10
    // against 8 listed lines.
    const long badChecksums =
        c.badChecksums >= 0 ? c.badChecksums : static_cast<long>(c.badChecksumLines.size());
    EXPECT_EQ(report.badChecksumRecords, badChecksums);
    EXPECT_EQ(report.badChecksumLines, c.badChecksumLines);
    // The lowest and highest addresses are only pinned down when some byte was stored.
    if (c.stored > 0) {
        EXPECT_EQ(report.lowestAddress, c.lowest);
        EXPECT_EQ(report.highestAddress, c.highest);
    }
    EXPECT_EQ(report.endLine, c.endLine);
    EXPECT_EQ(report.endType, c.endType);
    // endRecordMissing must be true exactly when no end record is expected.
    EXPECT_EQ(report.endRecordMissing, c.endType < 0);
}

// Crosses every case with LF, CR LF and CR, naming each run like "SingleDataRecord_CRLF".
INSTANTIATE_TEST_SUITE_P(Cases, HexCaseTest,
                         ::testing::Combine(::testing::ValuesIn(AllCases()),
                                            ::testing::Values("\n", "\r\n", "\r")),
                         [](const auto& param) {
                             const std::string& end = std::get<1>(param.param);
                             return std::string(std::get<0>(param.param).name) +
                                    (end == "\n" ? "_LF" : end == "\r\n" ? "_CRLF" : "_CR");
                         });

// A file cut short: it loads, and its report names the last line for the refusal to flash.
TEST(HexReader, AFileWithoutItsEndRecordNamesItsLastLine) {
    // The third line, ":0400", has neither a line end nor enough characters for a record. The read
    // still succeeds, and that line is reported as the last one.
    std::istringstream in(":0400100001020304E2\r\n:0400200001020304D2\r\n:0400");
    Image image;
    const FileReport report = ReadHex(in, "cut.hex", image);
    ASSERT_TRUE(report.ok()) << report.message;
    EXPECT_TRUE(report.endRecordMissing);
    EXPECT_EQ(report.name, "cut.hex");
    EXPECT_EQ(report.lastLine, 3);
    EXPECT_EQ(report.lastLineText, ":0400");
    EXPECT_EQ(report.dataRecords, 2);
}

// A CR LF split by the reader's 64 KiB chunks is one line end, not two: line numbers hold.
TEST(HexReader, ACrLfAcrossReadChunksIsOneLineEnd) {
    std::string text(64 * 1024 - 1, 'x');  // one line that ends right at the chunk's end
    text += "\r\n:04001000010203\r\n";
    std::istringstream in(text);
    Image image;
    const FileReport report = ReadHex(in, "t.hex", image);
    EXPECT_EQ(report.message, "t.hex:2: record too short for its byte count");
}

}  // namespace
}  // namespace fwu
