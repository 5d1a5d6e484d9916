// reports: the dry run prints what the engine sends, one report a line in hex.
#include <fmt/core.h>

#include "CliFixture.h"
#include "ReportFraming.h"

namespace fwu::test {
namespace {

// BuildReport fills a buffer of length bytes for report index of the pattern image; each byte
// becomes two uppercase hex digits, so a 65-byte report gives a 130-character line.
std::string HexLine(DeviceKind kind, int index, int length) {
    std::vector<std::uint8_t> report(static_cast<std::size_t>(length));
    BuildReport(kind, index, PatternImage(), report);
    std::string line;
    for (std::uint8_t byte : report) line += fmt::format("{:02X}", byte);
    return line;
}

struct DryRun {
    const char* kindArgument;
    DeviceKind kind;
    // lines is the number of reports expected for the whole image.
    int reportLength;  // 0: the default
    int lines;
};

// gtest prints only the kind argument for a parameter.
void PrintTo(const DryRun& c, std::ostream* out) { *out << c.kindArgument; }

class ReportsTest : public CliTest, public ::testing::WithParamInterface<DryRun> {};

TEST_P(ReportsTest, PrintsEveryReportInSendOrder) {
    const DryRun& c = GetParam();
    std::vector<std::string> arguments{"reports", FullHex(), "--kind", c.kindArgument};
    if (c.reportLength != 0) {
        arguments.push_back("--report-length");
        arguments.push_back(std::to_string(c.reportLength));
    }
    RunResult result = Run(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(static_cast<int>(lines.size()), c.lines);
    // 65 is the length expected when no --report-length is given.
    const int length = c.reportLength != 0 ? c.reportLength : 65;
    // Only the first, second and last reports are compared with BuildReport; the others are
    // checked for length and hex digits.
    EXPECT_EQ(lines.front(), HexLine(c.kind, 0, length));
    EXPECT_EQ(lines[1], HexLine(c.kind, 1, length));
    EXPECT_EQ(lines.back(), HexLine(c.kind, c.lines - 1, length));
    for (const std::string& line : lines) {
        ASSERT_EQ(static_cast<int>(line.size()), 2 * length);
        ASSERT_EQ(line.find_first_not_of("0123456789ABCDEF"), std::string::npos) << line;
    }
}

// Upper-case names and vendor:product pairs must select the same kind, and give the same line
// count, as the lower-case kind names.
const DryRun kDryRuns[] = {
    {"block64", DeviceKind::kBlock64, 0, 257},
    {"chunk8", DeviceKind::kChunk8, 0, 2049},
    {"addressed32", DeviceKind::kAddressed32, 0, 512},
    {"addressed32b", DeviceKind::kAddressed32B, 0, 512},
    {"CHUNK8", DeviceKind::kChunk8, 9, 2049},
    {"0f0d:0055", DeviceKind::kBlock64, 0, 257},
    {"1d79:0101", DeviceKind::kChunk8, 0, 2049},
    {"1d79:0110", DeviceKind::kAddressed32, 35, 512},
    {"1D79:4000", DeviceKind::kAddressed32B, 100, 512},
};

INSTANTIATE_TEST_SUITE_P(Kinds, ReportsTest, ::testing::ValuesIn(kDryRuns), [](const auto& test) {
    std::string name = test.param.kindArgument;
    // gtest names cannot hold ':', so "1d79:0110" with length 35 is named "1d790110_L35".
    std::erase(name, ':');
    return name + "_L" + std::to_string(test.param.reportLength);
});

TEST_F(CliTest, Addressed32BDevicesGetExactlyTheAddressed32Reports) {
    RunResult first = Run({"reports", FullHex(), "--kind", "1d79:4000"});
    RunResult second = Run({"reports", FullHex(), "--kind", "1d79:0110"});
    ASSERT_EQ(first.exitCode, 0);
    // The two outputs are compared whole, report for report.
    EXPECT_EQ(first.out, second.out);
}

}  // namespace
}  // namespace fwu::test
