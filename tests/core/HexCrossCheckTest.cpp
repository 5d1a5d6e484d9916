// Cross-check of the HEX reader against srec_cat on generated files, with and without
// extended address records: both must give the same 16 KB image. Skipped without srec_cat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>
#include <set>

#include "HexReader.h"
#include "ImageTestFiles.h"

namespace fwu {
namespace {

using test::HexRecord;
using test::ReadFile;
using test::TempDir;

// Random HEX text that every reader must read alike: no two records give the same address
// (srec_cat refuses contradicting data), and no record runs past the end of its 64 KiB
// offset range (segment and linear addressing differ there).
class HexGenerator {
public:
    HexGenerator(unsigned seed, bool extended) : random(seed), withAddressRecords(extended) {}

    std::string Text() {
        // Chosen once per file, so every line of one file ends alike, either CR LF or LF.
        const std::string lineEnd = Chance(50) ? "\r\n" : "\n";
        // An explicit linear base of zero, equal to the initial `base`, so such files must read
        // exactly like files without it.
        std::string text = withAddressRecords && Chance(70) ? HexRecord(4, 0, {0, 0}) + lineEnd
                                                            : std::string();
        const int records = Between(1, 150);
        for (int i = 0; i < records; ++i) {
            // Changes the base for every later data record; the addresses in `used` are absolute,
            // so overlaps are caught across different bases.
            if (withAddressRecords && Chance(12)) text += AddressRecord() + lineEnd;
            // Types 3 and 5 carry four start-address bytes; a reader must skip them without
            // touching the image.
            if (Chance(3)) text += HexRecord(Chance(50) ? 3 : 5, 0, Bytes(4)) + lineEnd;
            // An empty result means the record would overlap earlier data or cross 0x10000;
            // nothing is written then, so a file can hold fewer data records than `records`.
            if (std::string data = DataRecord(); !data.empty()) text += data + lineEnd;
        }
        return text + ":00000001FF" + lineEnd;
    }

private:
    bool Chance(int percent) { return Between(0, 99) < percent; }
    int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

    std::vector<std::uint8_t> Bytes(int count) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
        for (auto& b : bytes) b = static_cast<std::uint8_t>(Between(0, 255));
        return bytes;
    }

    // Half the time a linear record (value shifted by 16), otherwise a segment record (value
    // shifted by 4). For example, segment 0x03F0 gives base 0x3F00, only 0x100 below the 16 KiB
    // image end; 0x0400 gives base 0x4000, the end itself; linear 0x0001 puts all later data past
    // the image.
    std::string AddressRecord() {
        if (Chance(50)) {
            static constexpr unsigned kUpper[] = {0x0000, 0x0000, 0x0001, 0x8000, 0xFFFF};
            SetBase(kUpper[Between(0, 4)], 16);
            return HexRecord(4, 0, {static_cast<std::uint8_t>(value >> 8),
                                    static_cast<std::uint8_t>(value)});
        }
        static constexpr unsigned kSegment[] = {0x0000, 0x0100, 0x03F0, 0x0400, 0x1000, 0xF000};
        SetBase(kSegment[Between(0, 5)], 4);
        return HexRecord(2, 0, {static_cast<std::uint8_t>(value >> 8),
                                static_cast<std::uint8_t>(value)});
    }

    // `value` holds the two bytes the address record carries, high byte first; `base` is the
    // absolute address that data-record offsets are added to.
    void SetBase(unsigned v, int shift) {
        value = v;
        base = static_cast<std::uint64_t>(v) << shift;
    }

    std::string DataRecord() {
        // Mostly records of 1 to 32 bytes, now and then up to 255. Offsets mostly fall in
        // 0..0x4400, so that data lands on both sides of the image end at 0x4000.
        const int count = Chance(5) ? Between(33, 255) : Between(1, 32);
        const int offset = Chance(80) ? Between(0, 0x4400) : Between(0, 0xFFFF);
        // For example, offset 0xFFF0 with 32 bytes reaches 0x10010 and is refused, because segment
        // and linear addressing place the bytes past 0xFFFF differently.
        if (offset + count > 0x10000) return {};
        for (int i = 0; i < count; ++i) {
            // Every address is checked before any is marked, so a refused record leaves `used`
            // unchanged.
            if (used.count(base + static_cast<std::uint64_t>(offset + i))) return {};
        }
        for (int i = 0; i < count; ++i) used.insert(base + static_cast<std::uint64_t>(offset + i));
        std::string line = HexRecord(0, static_cast<unsigned>(offset), Bytes(count));
        // Lower-cases the whole line, so the reader is also tested on lower-case hex digits.
        if (Chance(20)) {
            for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return line;
    }

    std::mt19937 random;
    bool withAddressRecords;
    unsigned value = 0;
    std::uint64_t base = 0;
    std::set<std::uint64_t> used;
};

// Single quotes keep paths with spaces as one word in the shell command that std::system runs.
std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

class HexCrossCheck : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // FWU_SREC_CAT is given at build time; when it is empty or the file is absent, every test
        // in the suite is skipped.
        const std::filesystem::path srecCat = FWU_SREC_CAT;
        std::error_code ec;
        if (srecCat.empty() || !std::filesystem::exists(srecCat, ec)) {
            GTEST_SKIP() << "srec_cat not found (Debian package srecord)";
        }
        program = srecCat;
    }

    // The image srec_cat makes of `hex`, as 16,384 bytes; empty when it failed.
    std::string SrecCatImage(const std::filesystem::path& hex) {
        const auto bin = dir / "srec.bin";
        const auto errors = dir / "srec.err";
        // srec_cat keeps addresses 0 to 0x4000, fills the unwritten bytes with 0xFF and writes raw
        // binary. The comparison can therefore only pass if the reader also leaves unwritten bytes
        // at 0xFF. Its stderr goes to a file so that a failure can show it.
        const std::string command = Quoted(program) + " " + Quoted(hex) +
                                    " -intel -crop 0 0x4000 -fill 0xFF 0 0x4000 -o " +
                                    Quoted(bin) + " -binary 2>" + Quoted(errors);
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "srec_cat failed: " << ReadFile(errors);
            return {};
        }
        return ReadFile(bin);
    }

    std::filesystem::path program;
    TempDir dir;
};

TEST_P(HexCrossCheck, SameImageAsSrecCat) {
    const bool extended = GetParam();
    long stored = 0;
    long dropped = 0;
    // Fixed seeds make every run generate the same 40 files; SCOPED_TRACE names the seed of any
    // failure.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const auto hex = dir / "random.hex";
        test::WriteFile(hex, HexGenerator(seed, extended).Text());

        Image image;
        const FileReport report = ReadHexFile(hex, image);
        ASSERT_TRUE(report.ok()) << report.message;
        const std::string expected = SrecCatImage(hex);
        // An srec_cat failure returns an empty string, so this assertion also stops the test at
        // that seed.
        ASSERT_EQ(expected.size(), kImageSize);
        // Compares each image byte with the matching char of srec_cat's output, read as unsigned,
        // since char may be signed.
        const auto differs = std::mismatch(image.begin(), image.end(), expected.begin(),
                                           [](std::uint8_t a, char b) {
                                               return a == static_cast<std::uint8_t>(b);
                                           });
        ASSERT_EQ(differs.first, image.end())
            << "first difference at 0x" << std::hex << (differs.first - image.begin())
            << " in:\n" << ReadFile(hex);
        // Summed over all seeds for the coverage checks that follow the loop.
        stored += report.bytesStored;
        dropped += report.bytesDropped;
    }
    // The files must exercise both sides of the image bound to be worth comparing.
    EXPECT_GT(stored, 1000);
    EXPECT_GT(dropped, 1000);
}

// Runs the test once without and once with extended address records, under readable suite names.
INSTANTIATE_TEST_SUITE_P(Files, HexCrossCheck, ::testing::Values(false, true),
                         [](const auto& param) {
                             return std::string(param.param ? "WithAddressRecords"
                                                            : "SixteenBitOnly");
                         });

}  // namespace
}  // namespace fwu
