// The HEX reader on real files and on inputs too long for a table: open and read failures,
// lines of megabytes, line ends that fall between two reads.
#include <gtest/gtest.h>

#include <random>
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
using test::TempDir;
using test::WriteFile;

std::string Reason(std::errc error) { return std::make_error_code(error).message(); }

TEST(HexReaderFile, MissingFileNamesFileAndReason) {
    TempDir dir;
    Image image;
    const FileReport report = ReadHexFile(dir / "gone.hex", image);
    EXPECT_EQ(report.result, FileResult::kCannotOpen);
    EXPECT_EQ(report.message, DisplayName(dir / "gone.hex") + ": cannot open: " +
                                  Reason(std::errc::no_such_file_or_directory));
}

TEST(HexReaderFile, DirectoryIsRefusedCleanly) {
    TempDir dir;
    Image image;
    const FileReport report = ReadHexFile(dir.Path(), image);
    EXPECT_EQ(report.result, FileResult::kCannotOpen);
    EXPECT_EQ(report.message,
              DisplayName(dir.Path()) + ": cannot open: " + Reason(std::errc::is_a_directory));
}

TEST(HexReaderFile, SystemReadErrorNamesTheReason) {
    // Reading the start of one's own address space fails with EIO on Linux. A Windows build
    // under Wine sees the same file through drive Z: with another error: Linux only.
#ifdef _WIN32
    GTEST_SKIP() << "/proc/self/mem is a Linux file";
#endif
    const std::filesystem::path failing = "/proc/self/mem";
    std::error_code ec;
    if (!std::filesystem::exists(failing, ec)) GTEST_SKIP() << "no " << failing;
    Image image;
    const FileReport report = ReadHexFile(failing, image);
    EXPECT_EQ(report.result, FileResult::kReadError);
    EXPECT_EQ(report.message, "/proc/self/mem: read error: " + Reason(std::errc::io_error));
}

// Serves its text once, then fails like a device that went away.
class FailingBuffer : public std::streambuf {
public:
    explicit FailingBuffer(std::string text) : data(std::move(text)) {}

protected:
    int_type underflow() override {
        if (served) throw std::runtime_error("device gone");
        served = true;
        setg(data.data(), data.data(), data.data() + data.size());
        return traits_type::to_int_type(data[0]);
    }

private:
    std::string data;
    bool served = false;
};

TEST(HexReaderStream, FailingStreamIsAReadErrorEvenAfterGoodRecords) {
    FailingBuffer buffer(HexRecord(0, 0, {1, 2, 3}) + "\n");
    std::istream in(&buffer);
    Image image;
    const FileReport report = ReadHex(in, "t.hex", image);
    EXPECT_EQ(report.result, FileResult::kReadError);
    EXPECT_EQ(report.message.rfind("t.hex: read error: ", 0), 0u) << report.message;
    EXPECT_EQ(report.bytesStored, 0);
}

// A whole 16 KB image of random bytes in 4-byte records: several reads' worth of text.
std::string RandomImageText(Image& expected, const std::string& lineEnd) {
    std::mt19937 random(7);
    std::string text = ":020000040000FA" + lineEnd;
    for (std::size_t address = 0; address < kImageSize; address += 4) {
        std::vector<std::uint8_t> bytes(4);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<long>(address));
        text += HexRecord(0, static_cast<unsigned>(address), bytes) + lineEnd;
    }
    return text + ":00000001FF" + lineEnd;
}

TEST(HexReaderFile, CrLfLfAndCrFilesOfManyRecordsReadAlike) {
    TempDir dir;
    for (const std::string lineEnd : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(lineEnd == "\n" ? "LF" : lineEnd == "\r" ? "CR" : "CR LF");
        Image expected;
        WriteFile(dir / "full.hex", RandomImageText(expected, lineEnd));
        Image image;
        const FileReport report = ReadHexFile(dir / "full.hex", image);
        ASSERT_TRUE(report.ok()) << report.message;
        EXPECT_TRUE(image == expected);
        EXPECT_EQ(report.dataRecords, 4096);
        EXPECT_EQ(report.bytesStored, static_cast<long>(kImageSize));
        EXPECT_EQ(report.badChecksumRecords, 0);
        EXPECT_EQ(report.endLine, 4098);
    }
}

constexpr std::size_t kMegabytes = 8 * 1024 * 1024;

// Inputs of megabytes: more than any firmware file may be (a file that large is refused
// before it is read), but the reader itself stays bounded on any stream.
FileReport ReadHexText(const std::string& text, Image& image) {
    std::istringstream in(text);
    return ReadHex(in, "big.hex", image);
}

TEST(HexReaderFile, MultiMegabyteLineReadsLikeItsStart) {
    const std::string longLine = HexRecord(0, 0, {0x55}) + std::string(kMegabytes, '7');
    Image image;
    FileReport report = ReadHexText(longLine + "\r\n" + HexRecord(0, 1, {0x66}) + "\r\n", image);
    ASSERT_TRUE(report.ok()) << report.message;
    EXPECT_TRUE(image == ImageWith(kHexFill, 0, {0x55, 0x66}));
    EXPECT_EQ(report.badChecksumRecords, 0);  // the checksum digits lie in the kept start

    // Line numbering goes on correctly after the long line.
    report = ReadHexText(longLine + "\n:02000000AA\n", image);
    EXPECT_EQ(report.message, "big.hex:2: record too short for its byte count");
}

TEST(HexReaderFile, InputWithoutAnyLineEnd) {
    Image image;
    EXPECT_EQ(ReadHexText(std::string(kMegabytes, 'x'), image).result, FileResult::kNotHex);

    // One endless record line: its first 16 data bytes (all 0xAA) are all it has.
    const FileReport report = ReadHexText(":10000000" + std::string(kMegabytes, 'A'), image);
    ASSERT_TRUE(report.ok()) << report.message;
    Image expected = ImageWith(kHexFill);
    std::fill_n(expected.begin(), 16, std::uint8_t{0xAA});
    EXPECT_TRUE(image == expected);
    EXPECT_EQ(report.badChecksumRecords, 1);
}

// The reader takes its input in chunks of some KiB; wherever a chunk ends, inside a line,
// between CR and LF or right after LF, a line must read the same. A record that is too
// short only without its CR shows whether the CR was dropped.
TEST(HexReaderStream, LineEndsFallingBetweenReadsReadAlike) {
    const std::string tooShort = ":02000000AA";
    for (std::size_t boundary : {4096u, 8192u, 16384u, 32768u, 65536u, 131072u}) {
        for (std::size_t shift = 0; shift < 24; ++shift) {
            // Puts the CR from 7 characters after the boundary to 16 before it.
            const std::size_t junk = boundary - tooShort.size() - 2 - shift + 8;
            std::istringstream in(std::string(junk, '#') + "\n" + tooShort + "\r\n");
            Image image;
            const FileReport report = ReadHex(in, "t.hex", image);
            ASSERT_EQ(report.message, "t.hex:2: record too short for its byte count")
                << "boundary " << boundary << " shift " << shift;
        }
    }
}

}  // namespace
}  // namespace fwu
