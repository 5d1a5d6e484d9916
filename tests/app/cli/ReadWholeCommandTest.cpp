// A HEX file is flashed only when it was read whole: one changed record type or checksum in a
// 1,025-line file refuses every way of flashing (exit 3, nothing written, the line and the
// reason said), while info, checksum and convert read it as always and warn.
#include <filesystem>
#include <string>
#include <vector>

#include "CliFixture.h"

namespace fwu::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each of the first count lines gets its own '\n'; count must not exceed lines.size(), because
// lines[i] is not checked.
std::string Join(const std::vector<std::string>& lines, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += lines[i] + "\n";
    return text;
}

class ReadWholeTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        // The assertion fixes the 1,025 lines that Changed's default count and the line numbers
        // below depend on.
        lines = Lines(HexText(PatternImage()));
        ASSERT_EQ(lines.size(), 1025u);
    }
    // The file with line `number` (1-based) changed by `change`, its first `count` lines.
    std::string Changed(const std::string& name, std::size_t number,
                        void (*change)(std::string&), std::size_t count = 1025) {
        std::vector<std::string> changed = lines;
        change(changed.at(number - 1));
        return File(name, Join(changed, count));
    }
    // In an Intel HEX record, characters 7 and 8 hold the record type; they become 08, which the
    // program reports as an unknown type.
    static void Type08(std::string& line) { line.replace(7, 2, "08"); }
    // The last hex digit flips: '0' becomes '1' and any other digit becomes '0', so "...41" ends
    // "...40". The digit therefore always changes.
    static void WrongChecksum(std::string& line) { line.back() = line.back() == '0' ? '1' : '0'; }

    std::vector<std::string> lines;
};

TEST_F(ReadWholeTest, ARecordThatEndsTheReadingEarlyIsNeverFlashed) {
    const std::string said = "line 101: record type 08 ends the reading before the end-of-file record";
    const std::string files[] = {Changed("t08.hex", 101, Type08), Changed("cut.hex", 101, Type08, 101)};
    for (const std::string& file : files) {
        // Three ways to flash: one simulated device, --all over two devices, and the station with
        // a log.
        const std::vector<std::vector<std::string>> flashes{
            {"flash", file, "--simulate", "block64"},
            {"flash", file, "--all", "--simulate", "block64", "--simulate", "chunk8"},
            {"flash", file, "--watch", "--count", "1", "--log", Path("units.csv"), "--simulate", "block64"}};
        for (const auto& flash : flashes) {
            // flash[2] is "--simulate", "--all" or "--watch", which tells the three runs apart in
            // the trace.
            SCOPED_TRACE(file + " " + flash[2]);
            const RunResult result = Run(flash);
            EXPECT_EQ(result.exitCode, 3);
            EXPECT_THAT(result.err, HasSubstr("Download error! "));
            EXPECT_THAT(result.err, HasSubstr(said + "; nothing was flashed"));
            EXPECT_THAT(result.out + result.err, Not(HasSubstr("successful")));
        }
    }
    // The station must refuse before it opens its log, so units.csv is never created by any of the
    // runs.
    EXPECT_FALSE(std::filesystem::exists(Path("units.csv")));
}

TEST_F(ReadWholeTest, AWrongRecordChecksumIsNeverFlashed) {
    const std::string file = Changed("bad.hex", 12, WrongChecksum);
    const RunResult result = Run({"flash", file, "--simulate", "chunk8"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_THAT(result.err, HasSubstr("bad.hex: line 12: the record's checksum is wrong; nothing was flashed"));
    EXPECT_THAT(result.out, Not(HasSubstr("successful")));
}

TEST_F(ReadWholeTest, TheFileCommandsReadOnAndWarn) {
    const std::string file = Changed("t08.hex", 101, Type08);
    const std::string warning = "warning: " + file +
                                ": line 101: record type 08 ends the reading before the "
                                "end-of-file record; it is not flashed";
    const RunResult info = Run({"info", file});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_THAT(info.out, HasSubstr("at a record of unknown type 08, line 101"));
    EXPECT_THAT(info.out, HasSubstr("Data records:   100"));
    EXPECT_THAT(info.err, HasSubstr(warning));
    const RunResult checksum = Run({"checksum", file});
    EXPECT_EQ(checksum.exitCode, 0);
    EXPECT_THAT(checksum.err, HasSubstr(warning));
    const RunResult convert = Run({"convert", file, Path("t08.bin")});
    EXPECT_EQ(convert.exitCode, 0);
    EXPECT_THAT(convert.err, HasSubstr(warning));
    // convert still writes a file of the full image size, kImageSize bytes.
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(Path("t08.bin"))), kImageSize);

    // A wrong checksum is also only a warning for the checksum command.
    const RunResult badSum = Run({"checksum", Changed("bad.hex", 12, WrongChecksum)});
    EXPECT_EQ(badSum.exitCode, 0);
    EXPECT_THAT(badSum.err, HasSubstr("line 12: the record's checksum is wrong; it is not flashed"));
}

TEST_F(ReadWholeTest, DataPastTheImageIsNamedButFlashed) {
    // 16 bytes at 0x3FF8: eight fit, eight lie past the image's end.
    const std::string file = File("over.hex", ":103FF800000102030405060708090A0B0C0D0E0F41\n:00000001FF\n");
    // 0x3FF8 plus 8 is 0x4000, so 0x3FF8 to 0x3FFF fit and 0x4000 to 0x4007 lie past the end.
    const RunResult result = Run({"flash", file, "--simulate", "chunk8"});
    // Unlike a bad record, data past the image only warns; the flash still succeeds.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("warning: " + file +
                                      ": 8 data bytes lie past 0x3FFF, outside the image: they "
                                      "are not flashed"));
    EXPECT_THAT(result.out, HasSubstr("Download successful!"));
}

}  // namespace
}  // namespace fwu::test
