// The production station's line per finished unit says its result in the word scripts and
// operators read: "passed", "FAILED", "REFUSED" (a signed file that is not for the unit);
// "STOPPED" is said on Ctrl-C (os-faults.sh).
#include <fstream>
#include <iterator>
#include <memory>

#include "CliFixture.h"
#include "MinisignTool.h"

namespace fwu::test {
namespace {

using ::testing::HasSubstr;

TEST_F(CliTest, TheStationsLineSaysEachUnitsResultInItsWord) {
    if (!MinisignAvailable()) GTEST_SKIP() << "minisign is not installed";
    const MinisignKeys maker(std::filesystem::path(Path("")), "maker");
    std::ifstream example(FWU_EXAMPLE_HEX, std::ios::binary);
    const std::string hex =
        File("fw.hex", {std::istreambuf_iterator<char>(example), std::istreambuf_iterator<char>()});
    maker.Sign(hex, "for:Chunk8");
    const RunResult result =
        Run({"flash", hex, "--watch", "--count", "3", "--trusted-key", maker.PublicKey().string(),
             "--simulate", "chunk8", "--simulate", "block64", "--simulate", "chunk8",
             "--simulate-fault", "2:write=5"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_THAT(result.out, HasSubstr("passed  port 1-1  serial SIM0  Chunk8  sim0"));
    EXPECT_THAT(result.out, HasSubstr("REFUSED port 1-2  serial SIM1  Block64  sim1"));
    EXPECT_THAT(result.out, HasSubstr("FAILED  port 1-3  serial SIM2  Chunk8  sim2"));
}

}  // namespace
}  // namespace fwu::test
