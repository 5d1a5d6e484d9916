// The file a station starts on: every refusal with the verdict, the exit status and the
// reason the programs show, the form decided by the name unless one is given, and a refused
// signature said before a reading that ended early.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <fmt/core.h>

#include "ImageTestFiles.h"
#include "SimulatedTransport.h"
#include "StationFile.h"

namespace fwu::test {
namespace {

// One table row: where the file is, what it holds, what the station was told, and what PrepareFile
// is expected to conclude.
struct FileCase {
    const char* label;
    const char* name;
    std::optional<std::string> text;  // none: no such file
    // Unset: the form follows the file's name, matched without regard to case as FW.BIN shows.
    std::optional<FileForm> form;
    bool requireSignature;
    station::FileVerdict verdict;
    ExitStatus status;
    const char* problemHas;  // empty: no problem
};

// A data record then an end record: a whole HEX file.
const std::string kWhole =
    HexRecord(0x00, 0x0000, {0x01, 0x02}) + "\n" + HexRecord(0x01, 0, {}) + "\n";
// The same data with no end record, so the reading ends early.
const std::string kCutShort = HexRecord(0x00, 0x0000, {0x01, 0x02}) + "\n";

class StationFileTest : public testing::TestWithParam<FileCase> {};

TEST_P(StationFileTest, JudgesTheFileOnce) {
    const FileCase& c = GetParam();
    TempDir dir;
    if (c.text) WriteFile(dir / c.name, *c.text);
    // A transport with no devices is enough: PrepareFile only loads and judges the file.
    SimulatedTransport none;
    CDownloader downloader(none);
    station::FileInputs inputs;
    inputs.file = dir / c.name;
    inputs.form = c.form;
    inputs.policy.requireSignature = c.requireSignature;
    inputs.policy.keysFolder = "/etc/keys";
    const station::FileCheck check = station::PrepareFile(downloader, std::move(inputs));
    EXPECT_EQ(check.verdict, c.verdict);
    EXPECT_EQ(check.status, c.status);
    if (*c.problemHas == '\0') {
        EXPECT_EQ(check.problem, "");
    } else {
        EXPECT_NE(check.problem.find(c.problemHas), std::string::npos) << check.problem;
    }
    // Fit must agree with the verdict; once loaded, the checksum shown is the low 16 bits in four
    // uppercase hex digits, so 0x1ABCD gives "ABCD".
    EXPECT_EQ(check.Fit(), c.verdict == station::FileVerdict::kFit);
    if (check.Loaded()) {
        EXPECT_EQ(check.checksum.size(), 4u);
        EXPECT_EQ(check.checksum, fmt::format("{:04X}", downloader.GetChecksum() & 0xFFFF));
    }
}

using V = station::FileVerdict;
using S = ExitStatus;
// A HEX text under a .bin name is refused as the wrong form unless HEX is asked for. With a
// signature required both unsigned cases come back untrusted naming the file, even the one cut
// short, so the signature is judged before the early end is told.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationFileTest,
    testing::Values(
        FileCase{"HexFit", "fw.hex", kWhole, {}, false, V::kFit, S::kOk, ""},
        FileCase{"RawByItsName", "FW.BIN", "\x01\x02\x03", {}, false, V::kFit, S::kOk, ""},
        FileCase{"RawAsAsked", "fw.img", "\x01\x02\x03", FileForm::kBin, false, V::kFit, S::kOk,
                 ""},
        FileCase{"HexAsAskedWhateverItsName", "fw.bin", kWhole, FileForm::kHex, false, V::kFit,
                 S::kOk, ""},
        FileCase{"Absent",
                 "gone.hex",
                 std::nullopt,
                 {},
                 false,
                 V::kUnreadable,
                 S::kFileError,
                 "gone.hex"},
        FileCase{
            "HexTextNamedRaw", "fw.bin", kWhole, {}, false, V::kWrongForm, S::kFileError, "fw.bin"},
        FileCase{"CutShort",
                 "fw.hex",
                 kCutShort,
                 {},
                 false,
                 V::kNotReadWhole,
                 S::kFileError,
                 "nothing was flashed"},
        FileCase{"Unsigned", "fw.hex", kWhole, {}, true, V::kUntrusted, S::kRefused, "fw.hex"},
        FileCase{"UnsignedAndCutShort",
                 "fw.hex",
                 kCutShort,
                 {},
                 true,
                 V::kUntrusted,
                 S::kRefused,
                 "fw.hex"}),
    [](const testing::TestParamInfo<FileCase>& test) { return test.param.label; });

}  // namespace
}  // namespace fwu::test
