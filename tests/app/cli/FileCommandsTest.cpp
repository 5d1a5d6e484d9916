// checksum, convert, info, and the command line's own errors, run as a user runs them.
#include <fstream>
#include <iterator>

#include <fmt/core.h>

#include "CliFixture.h"
#include "FwuVersion.h"

namespace fwu::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Opens the path as UTF-8, as the fixture does, so non-ASCII names read back; a missing file gives
// "".
std::string ReadBytes(const std::string& path) {
    std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())),
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The image's bytes as a string, to compare with a converted file.
std::string Text(const Image& image) { return std::string(image.begin(), image.end()); }

TEST_F(CliTest, ChecksumPrintsFourUpperCaseDigitsAsTheDialogShowsThem) {
    RunResult eof = Run({"checksum", EofHex()});
    EXPECT_EQ(eof.exitCode, 0);
    EXPECT_EQ(eof.out, "C000\n");
    EXPECT_EQ(eof.err, "");

    RunResult full = Run({"checksum", FullHex()});
    // The expected value comes from ImageChecksum itself, printed as four upper-case hex digits.
    EXPECT_EQ(full.out, fmt::format("{:04X}\n", ImageChecksum(PatternImage())));
}

TEST_F(CliTest, BinNamesInAnyCaseAreRawAndFormatOverridesTheName) {
    // A two-byte .BIN file lands at the start of an image whose other bytes are zero, so the
    // expected checksum is built the same way.
    Image raw{};
    raw.fill(0);
    raw[0] = 0x12;
    raw[1] = 0x34;
    const std::string upper = File("IMAGE.BIN", "\x12\x34");
    EXPECT_EQ(Run({"checksum", upper}).out, fmt::format("{:04X}\n", ImageChecksum(raw)));
    // HEX text is never read as raw bytes (which would sum its characters), whatever
    // --format says.
    const std::string text = ":00000001FF\n";
    const RunResult forced = Run({"checksum", "--format", "bin", EofHex()});
    EXPECT_EQ(forced.exitCode, 3);
    EXPECT_EQ(forced.out, "");
    EXPECT_THAT(forced.err, HasSubstr(EofHex() + ": the file is Intel HEX text, not a raw image"));
    // Read with --format hex, a .bin name gives the same checksum as eof.hex: the option wins over
    // the name.
    EXPECT_EQ(Run({"checksum", "--format", "hex", File("eof.bin", text)}).out, "C000\n");
}

TEST_F(CliTest, NonAsciiFileNamesWork) {
    const std::string name = File("fïrmwäre-€.hex", ":00000001FF\n");
    RunResult result = Run({"info", name});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // info echoes the file name, which must pass unchanged through the command line and the file
    // system.
    EXPECT_THAT(result.out, HasSubstr("fïrmwäre-€.hex"));
}

TEST_F(CliTest, ConvertWritesTheWholeImage) {
    RunResult full = Run({"convert", FullHex(), Path("full.bin")});
    EXPECT_EQ(full.exitCode, 0) << full.err;
    EXPECT_EQ(ReadBytes(Path("full.bin")), Text(PatternImage()));

    RunResult eof = Run({"convert", EofHex(), Path("eof.bin")});
    EXPECT_EQ(eof.exitCode, 0);
    // A HEX file with no data gives kImageSize bytes of 0xFF and a "blank image" warning on
    // stderr.
    EXPECT_EQ(ReadBytes(Path("eof.bin")), std::string(kImageSize, '\xFF'));
    EXPECT_THAT(eof.err, HasSubstr("blank image"));
}

// The input under another name (a symbolic or a hard link) is still the input: refused,
// and the file is as it was.
TEST_F(CliTest, ConvertNeverReplacesItsInput) {
    const std::string before = ReadBytes(FullHex());
    // Making the symbolic link may fail; the loop then skips it, because it checks that each name
    // exists.
    std::error_code noSymlinks;  // Wine has none
    std::filesystem::create_symlink(FullHex(), Path("link.hex"), noSymlinks);
    std::filesystem::create_hard_link(FullHex(), Path("hard.hex"));
    for (const char* other : {"link.hex", "hard.hex"}) {
        if (!std::filesystem::exists(Path(other))) continue;
        const RunResult result = Run({"convert", FullHex(), Path(other)});
        // Refused as a usage error (2), not a file error (3), with the input's bytes unchanged.
        EXPECT_EQ(result.exitCode, 2) << other;
        EXPECT_THAT(result.err, HasSubstr("is the input file")) << other;
        EXPECT_EQ(ReadBytes(FullHex()), before) << other;
    }
}

// An existing raw image is replaced whole, through a link the file it names; no temporary
// file is left beside it.
TEST_F(CliTest, ConvertReplacesAnOldImageWhole) {
    // A three-byte old.bin that the full image must replace whole.
    File("old.bin", "old");
    std::error_code noSymlinks;  // Wine has none: then the file itself
    std::filesystem::create_symlink(Path("old.bin"), Path("via-link.bin"), noSymlinks);
    // Writes through the link when there is one, otherwise straight to old.bin.
    const std::string target = noSymlinks ? Path("old.bin") : Path("via-link.bin");
    ASSERT_EQ(Run({"convert", FullHex(), target}).exitCode, 0);
    // The link stays a link, and the new image lands in the file it names.
    EXPECT_EQ(std::filesystem::is_symlink(Path("via-link.bin")), !noSymlinks);
    EXPECT_EQ(ReadBytes(Path("old.bin")), Text(PatternImage()));
    for (const auto& entry : std::filesystem::directory_iterator(Path(""))) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

TEST_F(CliTest, InfoOfAFullImage) {
    RunResult result = Run({"info", FullHex()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("Image size:     16384 bytes (0x0000-0x3FFF)\n"));
    EXPECT_THAT(result.out,
                HasSubstr(fmt::format("Checksum:       {:04X}\n", ImageChecksum(PatternImage()))));
    EXPECT_THAT(result.out, HasSubstr("Data records:   1024\n"));
    EXPECT_THAT(result.out, HasSubstr("Bytes stored:   16384\n"));
    EXPECT_THAT(result.out, HasSubstr("Address range:  0x0000-0x3FFF\n"));
    EXPECT_THAT(result.out, HasSubstr("Bytes dropped:  0 (outside 0x0000-0x3FFF)\n"));
    EXPECT_THAT(result.out, HasSubstr("Bad checksums:  none\n"));
    EXPECT_THAT(result.out, HasSubstr("Reading ended:  at the end-of-file record, line 1025\n"));
    EXPECT_EQ(result.err, "");
}

TEST_F(CliTest, InfoNamesBadChecksumsDroppedBytesAndWhatEndedTheReading) {
    const std::string file = File("odd.hex",
                                  ":0400100001020304E2\n"          // good, at 0x0010
                                  ":02002000112200\n"              // checksum wrong (should be AB)
                                  ":083FFC00A1A2A3A4A5A6A7A899\n"  // 4 bytes past 0x3FFF
                                  ":00000006FA\n"  // unknown type: stops the reading
                                  ":0100000055AA\n");
    RunResult result = Run({"info", file});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("Bytes stored:   10\n"));
    EXPECT_THAT(result.out, HasSubstr("Address range:  0x0010-0x3FFF\n"));
    EXPECT_THAT(result.out, HasSubstr("Bytes dropped:  4 (outside 0x0000-0x3FFF)\n"));
    // A record with a bad checksum is named by its line and its data still stored.
    EXPECT_THAT(result.out, HasSubstr("Bad checksums:  1 record (line 2), data kept\n"));
    EXPECT_THAT(result.out, HasSubstr("Reading ended:  at a record of unknown type 06, line 4"));
}

TEST_F(CliTest, InfoWarnsWhenNothingLandsInTheImage) {
    // Three ways to an image with no data: only an end-of-file record, data at 0x4000 just past
    // the image, and an empty raw file.
    for (const std::string& file :
         {EofHex(), File("outside.hex", ":02400000AABB59\n:00000001FF\n"), File("empty.bin", "")}) {
        RunResult result = Run({"info", file});
        EXPECT_EQ(result.exitCode, 0) << file;
        EXPECT_THAT(result.err, StartsWith("firmware-update: warning: "));
        EXPECT_THAT(result.err, HasSubstr("blank image")) << file;
    }
    RunResult raw = Run({"info", File("short.bin", "0123456789")});
    // A raw file shorter than the image is not blank: the rest is filled with 0x00 and no warning
    // is given.
    EXPECT_THAT(raw.out, HasSubstr("Bytes read:     10 (the rest of the image is 0x00)\n"));
    EXPECT_EQ(raw.err, "");
}

struct FailingCommand {
    const char* name;
    std::vector<std::string> arguments;  // "@" stands for the scratch folder
    int exitCode;
    const char* stderrHas;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const FailingCommand& c, std::ostream* out) { *out << c.name; }

class CliErrorTest : public CliTest, public ::testing::WithParamInterface<FailingCommand> {};

TEST_P(CliErrorTest, FailsWithItsExitStatusAndSaysWhyOnStderr) {
    const FailingCommand& c = GetParam();
    // Files some cases read: an HTML page under a .hex name, and a record whose count says 16
    // bytes but which holds 3 and no checksum.
    File("web.hex", "<!DOCTYPE html>\n<html><body>Not found</body></html>\n");
    File("short.hex", ":10000000AABBCC\n");
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) {
        // "@" alone becomes the scratch folder itself, a directory where a file is expected.
        arguments.push_back(argument.starts_with("@") ? Path(argument.substr(1)) : argument);
    }
    RunResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_THAT(result.err, StartsWith("firmware-update: "));
    EXPECT_THAT(result.err, HasSubstr(c.stderrHas));
    EXPECT_EQ(result.out, "");
}

const FailingCommand kFailingCommands[] = {
    // File errors: 3, naming the file (and the line).
    {"MissingFile", {"checksum", "@missing.hex"}, 3, "missing.hex"},
    {"NotHex", {"info", "@web.hex"}, 3, "not an Intel HEX file"},
    {"RecordTooShort", {"checksum", "@short.hex"}, 3, "short.hex:1:"},
    {"DirectoryAsFile", {"checksum", "@"}, 3, "firmware-update: "},
    {"MissingFileForReports", {"reports", "@missing.hex", "--kind", "chunk8"}, 3, "missing.hex"},
    {"MissingFileForFlash", {"flash", "@missing.hex", "--simulate", "block64"}, 3, "missing.hex"},
    {"ConvertIntoAFolder", {"convert", "@eof.hex", "@"}, 3, "firmware-update: "},
    // Usage errors: 2.
    {"NoCommand", {}, 2, "missing command"},
    {"UnknownCommand", {"erase"}, 2, "unknown command 'erase'"},
    {"NoFile", {"checksum"}, 2, "FILE"},
    {"ConvertWithoutOutput", {"convert", "@eof.hex"}, 2, "OUT"},
    {"BadFormat", {"checksum", "--format", "srec", "@eof.hex"}, 2, "srec"},
    {"ReportsWithoutKind", {"reports", "@eof.hex"}, 2, "--kind"},
    {"UnknownKind", {"reports", "@eof.hex", "--kind", "block32"}, 2, "block32"},
    {"PairNotInTable", {"reports", "@eof.hex", "--kind", "1d79:0103"}, 2, "1d79:0103"},
    {"ReportLengthZero",
     {"reports", "@eof.hex", "--kind", "chunk8", "--report-length", "0"},
     2,
     "--report-length"},
    {"ReportLengthTooSmall",
     {"reports", "@eof.hex", "--kind", "addressed32", "--report-length", "34"},
     2,
     "too small for Addressed32 reports: they need at least 35 bytes"},
    {"AllAndDevice", {"flash", "@eof.hex", "--all", "--device", "sim0"}, 2, "--device"},
    {"WaitNotANumber", {"flash", "@eof.hex", "--wait=soon", "--simulate", "block64"}, 2, "--wait"},
    {"WaitInfinite", {"flash", "@eof.hex", "--wait=inf", "--simulate", "block64"}, 2, "--wait=inf"},
    {"WaitNaN", {"flash", "@eof.hex", "--wait=nan", "--simulate", "block64"}, 2, "--wait=nan"},
    {"PaceNaN",
     {"flash", "@eof.hex", "--simulate", "block64", "--simulate-fault", "pace=nan"},
     2,
     "pace needs a number"},
    {"ConvertOntoItsInput", {"convert", "@eof.hex", "@eof.hex"}, 2, "is the input file"},
    {"UnknownFault",
     {"flash", "@eof.hex", "--simulate", "block64", "--simulate-fault", "melt=1"},
     2,
     "melt"},
    {"FaultForAMissingDevice",
     {"flash", "@eof.hex", "--simulate", "block64", "--simulate-fault", "1:write=1"},
     2,
     "only 1 simulated devices"},
    {"UnknownSimulatedKind", {"list", "--simulate", "toaster"}, 2, "toaster"},
};

// Each case's name becomes its test's name, so names must be unique and valid as gtest names.
INSTANTIATE_TEST_SUITE_P(Cases, CliErrorTest, ::testing::ValuesIn(kFailingCommands),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(CliTest, HelpAndVersionFollowGnuConventions) {
    // Both --version and --help write to stdout and exit 0, as GNU programs do.
    RunResult version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "firmware-update " FWU_VERSION "\n");

    RunResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Help is checked only for naming each command, not for its layout.
    for (const char* command : {"checksum", "convert", "info", "reports", "flash", "list"}) {
        EXPECT_THAT(help.out, HasSubstr(command));
    }
    RunResult flashHelp = Run({"flash", "--help"});
    EXPECT_EQ(flashHelp.exitCode, 0);
    for (const char* option :
         {"--simulate", "--device", "--all", "--wait", "--json", "--quiet", "--verbose"}) {
        EXPECT_THAT(flashHelp.out, HasSubstr(option));
    }
}

}  // namespace
}  // namespace fwu::test
