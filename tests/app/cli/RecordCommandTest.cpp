// The record commands where they need no server: a password in CONNINFO is refused before
// anything else, and a build without a database client says so for every command.
#include "CliFixture.h"

namespace fwu::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::vector<std::vector<std::string>> kCommands = {
    {"record", "init", "--record", "CONNINFO"},
    {"record", "push", "--log", "units.csv", "--record", "CONNINFO"},
    {"record", "status", "--log", "units.csv", "--record", "CONNINFO"},
    {"record", "history", "SN-1", "--record", "CONNINFO"},
};

std::vector<std::string> With(std::vector<std::string> command, const std::string& conninfo) {
    for (std::string& word : command) {
        if (word == "CONNINFO") word = conninfo;
    }
    return command;
}

#ifdef FWU_CLI_HAS_RECORD
TEST_F(CliTest, RecordRefusesAPasswordInConnInfoAndNeverPrintsIt) {
    for (const auto& command : kCommands) {
        const RunResult result = Run(With(command, "postgresql://station:hunter2@db/line1"));
        EXPECT_EQ(result.exitCode, 2) << command[1];
        EXPECT_THAT(result.err, HasSubstr("~/.pgpass")) << command[1];
        EXPECT_THAT(result.out + result.err, Not(HasSubstr("hunter2"))) << command[1];
    }
}
#else
TEST_F(CliTest, RecordSaysThisBuildHasNoDatabaseClientAndPointsToPush) {
    for (const auto& command : kCommands) {
        const RunResult result = Run(With(command, "host=db dbname=line1"));
        EXPECT_EQ(result.exitCode, 2) << command[1];
        EXPECT_THAT(result.err, HasSubstr("this build of firmware-update has no database client"));
        EXPECT_THAT(result.err, HasSubstr("record push --log PATH"));
    }
}
#endif

}  // namespace
}  // namespace fwu::test
