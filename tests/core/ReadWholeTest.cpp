// Only a HEX file read whole is flashed: every way a reading can end before its end-of-file
// record, and a wrong record checksum, refuse the download with the line and the reason;
// what the reader honours or merely drops does not.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DownloadMessages.h"
#include "EndRecordCheck.h"
#include "HexReader.h"
#include "ImageTestFiles.h"
#include "RawImageFile.h"

namespace fwu {
namespace {

using test::HexRecord;

// 1,024 data records of 16 bytes, then the end-of-file record: 1,025 lines.
std::vector<std::string> WholeImageLines() {
    std::vector<std::string> lines;
    // Steps through the image 16 bytes at a time, so 1,025 lines come out only when kImageSize is
    // 16,384; the size check at the start of the test halts every case if that ever differs.
    for (unsigned address = 0; address < kImageSize; address += 16) {
        std::vector<std::uint8_t> data(16);
        // Each byte is address × 7 + i kept to its low 8 bits, so records hold different bytes: at
        // address 16, byte 3 is 112 + 3 = 115.
        for (unsigned i = 0; i < 16; ++i) data[i] = static_cast<std::uint8_t>(address * 7 + i);
        lines.push_back(HexRecord(0, address, data));
    }
    // Type 1 with address 0 and no data is the end-of-file record, the last line here.
    lines.push_back(HexRecord(1, 0, {}));
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    // Every line, the last one too, gets an LF, so the text ends with a line end.
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Line `number` (1-based) with its record type changed, its checksum left as it was.
std::vector<std::string> WithType(std::vector<std::string> lines, std::size_t number,
                                  const std::string& type) {
    // In ":LLAAAATT…" the colon is at 0, the length at 1–2 and the address at 3–6, so the type's
    // two digits start at offset 7; the old checksum no longer sums with the new type, yet the
    // expected reason names the type.
    lines.at(number - 1).replace(7, 2, type);
    return lines;
}

std::vector<std::string> WithChecksum(std::vector<std::string> lines, std::size_t number) {
    std::string& line = lines.at(number - 1);
    // The checksum is the last two digits; writing 00, or 01 when they already read 00, always
    // changes them, so the record fails its checksum whatever it held.
    line.replace(line.size() - 2, 2, line.substr(line.size() - 2) == "00" ? "01" : "00");
    return lines;
}

std::vector<std::string> FirstLines(const std::vector<std::string>& lines, std::size_t count) {
    return {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::vector<std::string> Before(std::vector<std::string> lines, const std::string& first) {
    lines.insert(lines.begin(), first);
    return lines;
}

TEST(ReadWhole, OnlyAReadingThatEndsAtItsEndRecordWithRightChecksumsIsFlashed) {
    const std::vector<std::string> whole = WholeImageLines();
    ASSERT_EQ(whole.size(), 1025u);
    const std::string type08 = "fw.hex: line 101: record type 08 ends the reading before the "
                               "end-of-file record; nothing was flashed";
    const struct {
        const char* name;
        std::string text;
        std::optional<DownloadCode> refused;
        std::string reason;
    } cases[] = {
        {"read whole", Joined(whole), std::nullopt, ""},
        {"type 08 on line 101", Joined(WithType(whole, 101, "08")), DownloadCode::kNoEndRecord, type08},
        {"cut after that record", Joined(FirstLines(WithType(whole, 101, "08"), 101)),
         DownloadCode::kNoEndRecord, type08},
        {"lines run out", Joined(FirstLines(whole, 1024)), DownloadCode::kNoEndRecord,
         "fw.hex ends at line 1024 (\"" + whole[1023] + "\") without an end-of-file record: it "
         "may be cut short; nothing was flashed"},
        {"a bad checksum", Joined(WithChecksum(whole, 12)), DownloadCode::kBadChecksum,
         "fw.hex: line 12: the record's checksum is wrong; nothing was flashed"},
        {"three bad checksums", Joined(WithChecksum(WithChecksum(WithChecksum(whole, 12), 13), 900)),
         DownloadCode::kBadChecksum,
         "fw.hex: line 12: the record's checksum is wrong (and 2 more records); nothing was flashed"},
        // Honoured by the reader, so read whole: an extended linear address of 0, a start
        // address, and bytes dropped past the image's end.
        {"extended address", Joined(Before(whole, ":020000040000FA")), std::nullopt, ""},
        {"start address", Joined(Before(whole, ":0400000500000000F7")), std::nullopt, ""},
        {"data past 0x3FFF", Joined(Before(whole, HexRecord(0, 0x4000, {1, 2}))), std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        Image image{};
        const FileReport report = ReadHex(in, "fw.hex", image);
        // The reader itself must succeed in every case; a refusal comes only from
        // RefuseFileNotReadWhole reading the report afterwards.
        ASSERT_TRUE(report.ok()) << report.message;
        const std::optional<DownloadOutcome> refused = RefuseFileNotReadWhole(report);
        // Refusal or not must match before code and reason are compared; a case that expects
        // nullopt stops here.
        ASSERT_EQ(refused.has_value(), c.refused.has_value());
        if (!refused) continue;
        EXPECT_EQ(refused->code, *c.refused);
        EXPECT_EQ(refused->reason, c.reason);
    }
}

TEST(ReadWhole, TheRefusalIsADownloadErrorWithItsReason) {
    std::istringstream in(Joined(WithChecksum(WholeImageLines(), 12)));
    Image image{};
    const std::optional<DownloadOutcome> refused = RefuseFileNotReadWhole(ReadHex(in, "fw.hex", image));
    ASSERT_TRUE(refused);
    EXPECT_EQ(DownloadCodeName(refused->code), "bad_checksum");
    EXPECT_EQ(DownloadMessage(*refused, "try again"),
              "Download error!\n\nfw.hex: line 12: the record's checksum is wrong; nothing was "
              "flashed.\n\nCopy or download the file again, and open it again.");
}

TEST(ReadWhole, ARawImageIsAlwaysReadWhole) {
    std::istringstream in(std::string(100, '\x01'));
    Image image{};
    EXPECT_FALSE(NotReadWholeText(ReadRaw(in, "fw.bin", image)));
}

}  // namespace
}  // namespace fwu
