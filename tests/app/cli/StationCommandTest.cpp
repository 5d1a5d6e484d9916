// flash --watch, the production station, against simulated devices that arrive, fail, vanish
// and are replugged while it runs; its per-unit log; and flash --all at once.
#include <set>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <map>

#include "CliFixture.h"

namespace fwu::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The log's lines after the header, split into their 12 fields (no field here holds a comma
// unless quoted, which these tests check separately).
std::vector<std::vector<std::string>> LogRows(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = Lines(ReadText(path));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> fields;
        std::string field;
        for (const char c : lines[i]) {
            if (c == ',') {
                fields.push_back(field);
                field.clear();
            } else {
                field += c;
            }
        }
        fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

const std::string kHeaderWithoutReasonCode =
    "time,file,checksum,path,port,serial,kind,result,reports_sent,reports_total,duration_ms,"
    "reason\n";
const std::string kHeaderWithoutRecordId =
    "time,file,checksum,path,port,serial,kind,result,reports_sent,reports_total,duration_ms,"
    "reason,reason_code\n";
const std::string kHeader =
    "time,file,checksum,path,port,serial,kind,result,reports_sent,reports_total,duration_ms,"
    "reason,reason_code,station,record_id,version\n";

constexpr int kPath = 3, kSerial = 5, kResult = 7, kSent = 8, kReason = 11, kReasonCode = 12,
              kStation = 13, kRecordId = 14;

class StationTest : public CliTest {
protected:
    RunResult Station(const std::vector<std::string>& devices, const RunOptions& run = {}) {
        return Run(Concat({"flash", FullHex(), "--watch", "--log", Path("units.csv")}, devices), run);
    }
    std::vector<std::vector<std::string>> Rows() { return LogRows(Path("units.csv")); }
};

TEST_F(StationTest, FlashesUnitsAsTheyArriveAndEndsOnItsCount) {
    const RunResult result = Station({"--count", "3", "--simulate", "block64", "--simulate",
                                      "chunk8", "--simulate", "addressed32", "--simulate-fault",
                                      "1:arrive=400", "--simulate-fault", "2:arrive=900"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u) << ReadText(Path("units.csv"));
    std::set<std::string> ids;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][kPath], fmt::format("sim{}", i)) << "in the order they arrived";
        EXPECT_EQ(rows[i][kResult], "ok");
        ASSERT_EQ(rows[i].size(), 16u);
        EXPECT_EQ(rows[i][kReasonCode], "");
        EXPECT_FALSE(rows[i][kStation].empty()) << "the host name by default";
        ASSERT_EQ(rows[i][kRecordId].size(), 36u) << rows[i][kRecordId];
        EXPECT_EQ(rows[i][kRecordId][14], '4') << "a random UUID";
        ids.insert(rows[i][kRecordId]);
    }
    EXPECT_EQ(ids.size(), 3u) << "every unit its own record_id";
    EXPECT_EQ(Lines(ReadText(Path("units.csv")))[0] + "\n", kHeader);
    EXPECT_THAT(result.out, HasSubstr("start   port 1-2  serial SIM1  Chunk8  sim1"));
    EXPECT_THAT(result.out, HasSubstr("passed  port 1-3  serial SIM2  Addressed32  sim2"));
    EXPECT_THAT(result.err, HasSubstr("station ended: 3 passed, 0 failed, 0 stopped"));
}

// Slow units keep going while one fails at once and another vanishes half-way.
TEST_F(StationTest, OneUnitsFailureDoesNotDisturbTheOthers) {
    const RunResult result = Station(
        {"--count", "4", "--simulate", "chunk8", "--simulate", "block64", "--simulate", "block64",
         "--simulate", "addressed32", "--simulate-fault", "0:pace=0.3", "--simulate-fault",
         "1:write=5", "--simulate-fault", "2:vanish=100", "--simulate-fault", "3:pace=0.5"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    std::map<std::string, std::vector<std::string>> byPath;
    for (const auto& row : Rows()) byPath[row[kPath]] = row;
    ASSERT_EQ(byPath.size(), 4u);
    EXPECT_EQ(byPath["sim0"][kResult], "ok");
    EXPECT_EQ(byPath["sim1"][kResult], "error");
    EXPECT_THAT(byPath["sim1"][kReason], HasSubstr("report 5 of 257"));
    EXPECT_EQ(byPath["sim1"][kReasonCode], "system_error");
    EXPECT_EQ(byPath["sim2"][kResult], "error");
    EXPECT_EQ(byPath["sim2"][kSent], "100");
    EXPECT_EQ(byPath["sim2"][kReasonCode], "gone");
    EXPECT_EQ(byPath["sim3"][kResult], "ok");
    EXPECT_THAT(result.err, HasSubstr("2 passed, 2 failed, 0 stopped"));
}

// sim0 stays plugged while sim1 arrives late: the station must not flash sim0 twice to
// reach its count. Then the same node is unplugged and plugged in again: flashed again.
TEST_F(StationTest, APluggedUnitIsFlashedOnceAndAgainAfterAReplug) {
    const RunResult stays = Station({"--count", "2", "--simulate", "block64", "--simulate",
                                     "chunk8", "--simulate-fault", "1:arrive=1200"});
    EXPECT_EQ(stays.exitCode, 0) << stays.err;
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][kPath], "sim0");
    EXPECT_EQ(rows[1][kPath], "sim1");

    std::filesystem::remove(Path("units.csv"));
    const RunResult replug = Station(
        {"--count", "2", "--simulate", "block64", "--simulate", "block64", "--simulate-fault",
         "0:path=unit", "--simulate-fault", "0:leave=500", "--simulate-fault", "1:path=unit",
         "--simulate-fault", "1:arrive=1000", "--simulate-fault", "serial=U-1"});
    EXPECT_EQ(replug.exitCode, 0) << replug.err;
    rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        EXPECT_EQ(row[kPath], "unit");
        EXPECT_EQ(row[kSerial], "U-1");
        EXPECT_EQ(row[kResult], "ok");
    }
}

// A new node that udev has not yet opened to the user fails no unit: the station retries.
TEST_F(StationTest, ANodeNotYetOpenableIsRetriedNotFailed) {
    const RunResult result = Station({"--count", "1", "--simulate", "block64", "--simulate-fault",
                                      "arrive=200", "--simulate-fault", "locked=700"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][kResult], "ok");
}

TEST_F(StationTest, SerialAndPortNarrowWhatIsFlashed) {
    const RunResult result = Station({"--count", "1", "--port", "1-2", "--json", "--simulate",
                                      "block64", "--simulate", "block64"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 1u) << result.out;  // one JSON object per unit and line
    const nlohmann::json unit = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(unit["path"], "sim1");
    EXPECT_EQ(unit["port"], "1-2");
    EXPECT_EQ(unit["result"], "ok");
    EXPECT_EQ(unit["reports_sent"], 257);
    EXPECT_EQ(unit["reports_total"], 257) << "the log's name for it";
    EXPECT_FALSE(unit.contains("report_count"));
    EXPECT_TRUE(unit["reason_code"].is_null());
}

// What a device says is data: quoted as CSV requires, and never a formula in a spreadsheet.
TEST_F(StationTest, LogQuotesFieldsAndDefusesFormulas) {
    const RunResult result = Station(
        {"--count", "4", "--simulate", "block64", "--simulate", "block64", "--simulate",
         "block64", "--simulate", "block64", "--simulate-fault", "0:serial=A,\"B",
         "--simulate-fault", "1:serial==HYPERLINK(\"x\")", "--simulate-fault", "1:write=3",
         "--simulate-fault", "2:serial=\t=cmd", "--simulate-fault", "3:serial=\r\x1b[2J\x01"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const std::string log = ReadText(Path("units.csv"));
    EXPECT_THAT(log, HasSubstr(",\"A,\"\"B\",Block64,ok,257,257,"));
    EXPECT_THAT(log, HasSubstr(",\"'=HYPERLINK(\"\"x\"\")\",Block64,error,2,257,"));
    EXPECT_THAT(log, HasSubstr(",'\\x09=cmd,Block64,ok,"));
    EXPECT_THAT(log, HasSubstr(",'\\x0D\\x1B[2J\\x01,Block64,ok,"));
    EXPECT_EQ(log.find_first_of("\t\r\x1b\x01"), std::string::npos) << "no raw control byte";
    EXPECT_THAT(log,
                HasSubstr(",report 3 of 257 (data report 2): I/O error (simulated),system_error,"));
}

#ifndef _WIN32  // a Windows command line carries no broken UTF-8; a Windows file name no
                // line end, TAB or ESC
// Well-formed UTF-8 is text and stays as it is; broken UTF-8 and C1 controls are escaped.
TEST_F(StationTest, LogKeepsUtf8AndEscapesWhatIsNotText) {
    const RunResult result = Station(
        {"--count", "2", "--simulate", "block64", "--simulate", "block64", "--simulate-fault",
         "0:serial=S\xC3\xA9rie-\xE2\x82\xAC\xF0\x9F\x94\xA7", "--simulate-fault",
         "1:serial=\xC3(\xC2\x9B" "2J\xED\xA0\x80\\"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string log = ReadText(Path("units.csv"));
    EXPECT_THAT(log, HasSubstr(",S\xC3\xA9rie-\xE2\x82\xAC\xF0\x9F\x94\xA7,Block64,ok,"));
    EXPECT_THAT(log, HasSubstr(",\\xC3(\\xC2\\x9B2J\\xED\\xA0\\x80\\x5C,Block64,ok,"));
}


// The firmware file's name is the user's, but a name can hold anything: one with a line end
// must not make a second row that reads as a unit of its own (os-faults.sh has a name that
// begins with '=').
TEST_F(StationTest, LogGuardsTheFileNameAsEveryOtherField) {
    const std::string name = "=1+1\n2026-12-16T17:03:04Z,x.hex,C0DE,sim9,1-9,FAKE,Block64,ok\x1b\t.hex";
    const std::string file = File(name, ReadText(FullHex()));
    const RunResult result = Run({"flash", file, "--watch", "--log", Path("units.csv"),
                                  "--count", "1", "--simulate", "block64"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string log = ReadText(Path("units.csv"));
    ASSERT_EQ(Lines(log).size(), 2u) << log;
    EXPECT_EQ(log.find_first_of("\t\x1b"), std::string::npos) << log;
    EXPECT_THAT(log, HasSubstr("/=1+1\\x0A2026-12-16T17:03:04Z,x.hex,C0DE,sim9,1-9,FAKE,"
                               "Block64,ok\\x1B\\x09.hex\","));
}
#endif

TEST_F(StationTest, AnExistingLogIsAppendedToWithoutASecondHeader) {
    const std::vector<std::string> one{"--count", "1", "--simulate", "block64"};
    ASSERT_EQ(Station(one).exitCode, 0);
    ASSERT_EQ(Station(one).exitCode, 0);
    const std::vector<std::string> lines = Lines(ReadText(Path("units.csv")));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0], HasSubstr("time,file,"));
    EXPECT_THAT(lines[2], Not(HasSubstr("time,file,")));
}

TEST_F(StationTest, ALogThatCannotBeWrittenStopsTheStationFirst) {
    for (const std::string& log : {Path("no such folder/units.csv"), Path("")}) {
        const RunResult result = Run({"flash", FullHex(), "--watch", "--log", log, "--count",
                                      "1", "--simulate", "block64"});
        EXPECT_EQ(result.exitCode, 3) << log;
        EXPECT_THAT(result.err, HasSubstr("cannot write the log " + log));
        EXPECT_THAT(result.err, HasSubstr("nothing was flashed"));
        EXPECT_THAT(result.out, Not(HasSubstr("start")));
    }
}

TEST_F(StationTest, CtrlCStopsRunningUnitsAndLogsThemAsStopped) {
    if (!InterruptsSupported()) GTEST_SKIP() << "no Ctrl-C for a child process here";
    RunOptions interrupt;
    interrupt.interruptWhen = "start   port 1-2";
    const RunResult result = Station({"--simulate", "chunk8", "--simulate", "chunk8",
                                      "--simulate-fault", "pace=2"},
                                     interrupt);
    ASSERT_TRUE(result.interruptSent) << result.out;
    EXPECT_EQ(result.exitCode, 130) << result.err;
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        EXPECT_EQ(row[kResult], "interrupted");
        EXPECT_EQ(row[kReason], row[kSent] == "0"
                                    ? "stopped before the first report: the device is unchanged"
                                    : "stopped by user: the device holds a partial image");
    }
    EXPECT_THAT(result.err, HasSubstr("0 passed, 0 failed, 2 stopped"));
}

// Ctrl-C while a unit still waits for its node to become openable: it is not started after
// all, in the station as in flash --all.
TEST_F(StationTest, CtrlCBeforeTheFirstReportLeavesTheUnitUntouched) {
    if (!InterruptsSupported()) GTEST_SKIP() << "no Ctrl-C for a child process here";
    const std::vector<std::string> waiting{"--simulate", "chunk8", "--simulate-fault",
                                           "locked=2500", "--simulate-fault", "pace=1"};
    RunOptions interrupt;
    interrupt.interruptWhen = "start   port";
    const RunResult station = Station(waiting, interrupt);
    ASSERT_TRUE(station.interruptSent) << station.out;
    EXPECT_EQ(station.exitCode, 130) << station.err;
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][kResult], "interrupted");
    EXPECT_EQ(rows[0][kSent], "0");
    EXPECT_EQ(rows[0][kSent + 1], "2049");
    EXPECT_EQ(rows[0][kPath], "sim0");
    EXPECT_EQ(rows[0][kReason], "stopped before the first report: the device is unchanged");

    interrupt.interruptWhen = "Checksum:";
    const RunResult all = Run(Concat({"flash", FullHex(), "--all"}, waiting), interrupt);
    ASSERT_TRUE(all.interruptSent) << all.out;
    EXPECT_EQ(all.exitCode, 130) << all.err;
    EXPECT_THAT(all.out, HasSubstr("sim0: Chunk8 1d79:0101: Download interrupted before the "
                                   "first report: sim0 was not changed"));
    EXPECT_THAT(all.err, Not(HasSubstr("cannot be opened"))) << "advice for a unit it stopped";
}

// A node that becomes openable while flash --all waits for it is flashed, with no advice on
// permissions.
TEST_F(StationTest, AllAdvisesNothingForANodeThatOpenedLate) {
    const RunResult result = Run({"flash", FullHex(), "--all", "--simulate", "block64",
                                  "--simulate", "block64", "--simulate-fault", "1:locked=300"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.err, Not(HasSubstr("cannot be opened")));
}

// The node of a unit that vanished half-way is reused by the next unit: that one is judged
// by what it received itself.
TEST_F(StationTest, AReusedNodeIsJudgedByTheUnitNowThere) {
    const RunResult result = Station(
        {"--count", "2", "--simulate", "block64", "--simulate", "block64", "--simulate-fault",
         "0:path=unit", "--simulate-fault", "0:vanish=100", "--simulate-fault", "1:path=unit",
         "--simulate-fault", "1:arrive=1000"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][kResult], "error");
    EXPECT_EQ(rows[0][kSent], "100");
    EXPECT_EQ(rows[1][kResult], "ok") << rows[1][kReason];
    EXPECT_EQ(rows[1][kSent], "257");
}

// A listing cut short (the system could not describe an interface before the others) misses
// sim1 while it stays plugged: it must not be flashed again once the listing is whole. Each
// step follows the one before, whatever the machine's speed: sim0, which cuts every listing
// short, appears once sim1 has been flashed and is gone after two listings; then sim2 comes.
TEST_F(StationTest, AListingCutShortForgetsNoUnit) {
    const RunResult result = Station(
        {"--count", "2", "--simulate", "block64", "--simulate", "block64", "--simulate",
         "block64", "--simulate-fault", "0:cutlist", "--simulate-fault", "0:after=1",
         "--simulate-fault", "0:listings=2", "--simulate-fault", "2:after=0"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][kPath], "sim1");
    EXPECT_EQ(rows[1][kPath], "sim2") << "sim1 was flashed twice";
}

// A crash or a power cut mid-write left a last line without its end: the next line is not
// glued onto it.
TEST_F(StationTest, ATornLastLineIsEndedBeforeTheNextUnit) {
    const std::string torn = "2026-12-16T17:03:04Z,full.hex,C0";
    File("units.csv", kHeader + torn);
    ASSERT_EQ(Station({"--count", "1", "--simulate", "block64"}).exitCode, 0);
    const std::vector<std::string> lines = Lines(ReadText(Path("units.csv")));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], torn);
    EXPECT_EQ(Rows()[1][kResult], "ok");
}

// A crash while a new log's header was written left only its start: the header is written
// whole, not left as a short line over the rows.
TEST_F(StationTest, ATornHeaderIsWrittenAgainWhole) {
    File("units.csv", kHeader.substr(0, 20));
    ASSERT_EQ(Station({"--count", "1", "--simulate", "block64"}).exitCode, 0);
    const std::vector<std::string> lines = Lines(ReadText(Path("units.csv")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0] + "\n", kHeader);
    EXPECT_EQ(Rows()[0][kResult], "ok");
}

// A log begun before the reason_code column keeps the columns its header names: the readers
// of that log find every row under it.
TEST_F(StationTest, ALogWithTheEarlierHeaderGetsRowsOfItsColumns) {
    const std::string earlier =
        "2026-12-16T17:03:04Z,full.hex,C0DE,sim0,1-1,SIM0,Block64,ok,257,257,900,\n";
    File("units.csv", kHeaderWithoutReasonCode + earlier);
    const RunResult result =
        Station({"--count", "1", "--simulate", "chunk8", "--simulate-fault", "write=3"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr("was begun without the reason_code column"));
    const std::vector<std::string> lines = Lines(ReadText(Path("units.csv")));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0] + "\n", kHeaderWithoutReasonCode);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].size(), 12u) << lines[2];
    EXPECT_EQ(rows[1][kResult], "error");
    EXPECT_THAT(rows[1][kReason], HasSubstr("report 3 of 2049"));
}

// A log begun before the station and record_id columns keeps its columns too; --station
// names the station of a new log's rows.
TEST_F(StationTest, ALogWithoutRecordIdKeepsItsColumnsAndStationNamesTheRows) {
    const std::string earlier =
        "2026-12-16T17:03:04Z,full.hex,C0DE,sim0,1-1,SIM0,Block64,ok,257,257,900,,\n";
    File("units.csv", kHeaderWithoutRecordId + earlier);
    ASSERT_EQ(Station({"--count", "1", "--simulate", "chunk8"}).exitCode, 0);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].size(), 13u);
    EXPECT_EQ(Lines(ReadText(Path("units.csv")))[0] + "\n", kHeaderWithoutRecordId);

    const RunResult named = Run({"flash", FullHex(), "--watch", "--log", Path("new.csv"),
                                 "--station", "line 1", "--count", "1", "--simulate", "block64"});
    ASSERT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(LogRows(Path("new.csv")).at(0).at(kStation), "line 1");
}

// A file whose first line is no unit log's header is not appended to: its rows would not be
// read as units.
TEST_F(StationTest, AFileThatIsNoUnitLogIsRefused) {
    const std::string other = "name,count\nbolts,40\n";
    File("units.csv", other);
    const RunResult result = Station({"--count", "1", "--simulate", "chunk8"});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_THAT(result.err, HasSubstr("cannot write the log " + Path("units.csv") +
                                      ": it is not a unit log: its first line is not the log's "
                                      "header; nothing was flashed"));
    EXPECT_EQ(ReadText(Path("units.csv")), other);
}

// A unit waits for its node's permissions while a new unit arrives, so the station asks
// which units run (a data race on the waiting unit's device, which the thread sanitizer
// build reports, and fails on).
TEST_F(StationTest, AUnitWaitingForPermissionsWhileOthersArrive) {
    const RunResult result = Station({"--count", "3", "--simulate", "block64", "--simulate",
                                      "chunk8", "--simulate", "block64", "--simulate-fault",
                                      "1:locked=900", "--simulate-fault", "0:pace=0.5",
                                      "--simulate-fault", "2:arrive=300"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) EXPECT_EQ(row[kResult], "ok") << row[kReason];
}

// At once, not in turn: the quick device ends while the slow one, found first, still runs.
TEST_F(StationTest, AllFlashesTheDevicesAtOnce) {
    const RunResult result = Run({"flash", FullHex(), "--all", "--simulate", "chunk8",
                                  "--simulate", "block64", "--simulate-fault", "0:pace=1"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_GE(lines.size(), 2u) << result.out;
    EXPECT_THAT(lines[lines.size() - 2], HasSubstr("sim1: Block64"));
    EXPECT_THAT(lines.back(), HasSubstr("sim0: Chunk8"));
}

}  // namespace
}  // namespace fwu::test
