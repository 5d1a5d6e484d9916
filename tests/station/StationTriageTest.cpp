// The station leaves a unit alone when its history says so (--once, --no-older): before the
// unit is opened, from the log and from the record's database when it answers.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include "StationHarness.h"

namespace fwu::test {
namespace {

class StationTriageTest : public StationTest {
protected:
    // Formats only the low 16 bits of the loaded file's checksum as four upper-case hex digits, so
    // a checksum of 0x12AB3C gives "AB3C" and 0x1A gives "001A". This is the form that log rows
    // and settings.checksum are compared in.
    std::string Checksum() const { return fmt::format("{:04X}", loaded.GetChecksum() & 0xFFFF); }

    // A log that holds one "ok" row of `serial`, flashed with `checksum` at `version`.
    void LogOk(const std::string& serial, const std::string& checksum,
               const std::string& version, const char* header = station::kUnitLogHeader) {
        const std::string id = "0b6a3c1e-2f4d-4e5a-9b7c-8d9e0f1a2b3c";
        std::string row = fmt::format(
            "2026-12-01T10:00:00Z,old.hex,{},hidraw9,1-9,{},Block64,ok,257,257,900,,,line-1,{}",
            checksum, serial, id);
        // The version column is appended only under the full header. A header without a version
        // column gets a row one column shorter, so the row always matches the header it is written
        // under.
        if (std::string_view(header) == station::kUnitLogHeader) row += "," + version;
        WriteFile(Log(), std::string(header) + row + "\n");
    }
    std::filesystem::path Log() const { return dir / "units.csv"; }

    // The station reads this test's log and expects `count` units. It carries the loaded file's
    // checksum and version 1.4.2, which the once and no-older rules compare against the history.
    station::StationSettings Triaged(bool once, bool noOlder, int count) {
        station::StationSettings settings;
        settings.logPath = Log();
        settings.count = count;
        settings.checksum = Checksum();
        settings.version = "1.4.2";
        settings.once = once;
        settings.noOlder = noOlder;
        return settings;
    }

    // Returns the first ended unit with this serial number. If none matches, it adds a failure and
    // still returns the first end, so the caller can go on reading a reference.
    const station::UnitEnd& EndOf(const std::string& serial) const {
        for (const station::UnitEnd& end : seen.ends) {
            if (end.record.outcome.device.serialNumber == serial) return end;
        }
        ADD_FAILURE() << "no unit " << serial << " ended";
        return seen.ends.front();
    }
};

// The log holds S1 with this file's checksum, so --once skips S1 without opening it. S2 has no
// row, and the unit with an empty serial is never looked up, so both are flashed: 1 skipped, 2
// passed.
TEST_F(StationTriageTest, OnceSkipsAUnitTheLogHasWithThisFileAndFlashesTheOthers) {
    LogOk("S1", Checksum(), "");
    const int recorded = sim.Add(UnitAt("hidraw1", "S1"));
    sim.Add(UnitAt("hidraw2", "S2"));
    const int nameless = sim.Add(UnitAt("hidraw3", ""));
    Start(Triaged(true, false, 3));
    const station::Summary summary = Finish();

    EXPECT_EQ(EndOf("S1").record.outcome.code, DownloadCode::kSkipped);
    EXPECT_EQ(sim.State(recorded).opens, 0) << "a skipped unit is never opened";
    EXPECT_EQ(EndOf("S2").record.outcome.code, DownloadCode::kSent);
    EXPECT_EQ(EndOf("").record.outcome.code, DownloadCode::kSent) << "no serial: always flashed";
    EXPECT_GT(sim.State(nameless).reports.size(), 0u);
    EXPECT_EQ(summary.counts.skipped, 1);
    EXPECT_EQ(summary.counts.passed, 2);
    EXPECT_EQ(summary.counts.failed, 0);
    EXPECT_EQ(summary.status, ExitStatus::kOk);
    // The skip is itself logged as a row: outcome skipped, with 0 of 257 reports sent.
    EXPECT_NE(ReadFile(Log()).find(",S1,Block64,skipped,0,257,"), std::string::npos);
}

// With --once and no log rows, the first S1 is flashed. Once it is unplugged and plugged back on
// another node, this run's own record makes the second arrival a skip. The count of 2 is reached
// with one pass and one skip.
TEST_F(StationTriageTest, AUnitFlashedInThisRunIsSkippedWhenItComesBack) {
    const int first = Add(UnitAt("hidraw1", "S1"));
    Start(Triaged(true, false, 2));
    // Waits for the first end before unplugging, so the first unit has finished before it goes.
    ASSERT_TRUE(seen.WaitForEnds(1));
    sim.Unplug(first);
    Add(UnitAt("hidraw5", "S1"));  // plugged in again, on another node
    const station::Summary summary = Finish();
    EXPECT_EQ(summary.counts.passed, 1);
    EXPECT_EQ(summary.counts.skipped, 1);
    ASSERT_EQ(seen.ends.size(), 2u);
    EXPECT_EQ(seen.ends[1].record.outcome.code, DownloadCode::kSkipped);
}

// The log records S1 at 1.4.10 under another checksum. Compared part by part, 1.4.10 is newer than
// the 1.4.2 being flashed (10 > 2), although as plain text "1.4.10" sorts before "1.4.2".
TEST_F(StationTriageTest, NoOlderRefusesAUnitRecordedWithANewerVersion) {
    LogOk("S1", "FFFF", "1.4.10");
    const int recorded = sim.Add(UnitAt("hidraw1", "S1"));
    sim.Add(UnitAt("hidraw2", "S2"));
    Start(Triaged(false, true, 2));
    const station::Summary summary = Finish();

    const station::UnitEnd& refused = EndOf("S1");
    EXPECT_EQ(refused.record.outcome.code, DownloadCode::kOlder);
    EXPECT_NE(refused.record.outcome.reason.find("1.4.10"), std::string::npos);
    EXPECT_EQ(sim.State(recorded).opens, 0);
    EXPECT_EQ(EndOf("S2").record.outcome.code, DownloadCode::kSent);
    EXPECT_EQ(summary.counts.failed, 1) << "a refused unit counts as failed";
    EXPECT_EQ(summary.status, ExitStatus::kRefused);
    EXPECT_NE(ReadFile(Log()).find(",S2,Block64,ok,257,257,"), std::string::npos);
    // S2's new row ends with the version column, holding settings.version.
    EXPECT_NE(ReadFile(Log()).find(",1.4.2\n"), std::string::npos) << "the version column";
}

// With --no-older and a log whose header lacks a version column, the station refuses to begin. No
// unit is opened, the status is a file error, and exactly one log failure is reported.
TEST_F(StationTriageTest, NoOlderRefusesALogThatCannotTellVersions) {
    LogOk("S1", "FFFF", "", station::kUnitLogHeaderWithoutVersion);
    const int unit = sim.Add(UnitAt("hidraw1", "S1"));
    Start(Triaged(false, true, 1));
    const station::Summary summary = Finish();
    EXPECT_FALSE(summary.begun);
    EXPECT_EQ(summary.status, ExitStatus::kFileError);
    ASSERT_EQ(seen.logFailures.size(), 1u);
    EXPECT_NE(seen.logFailures[0].error.find("version column"), std::string::npos);
    EXPECT_EQ(sim.State(unit).opens, 0);
}

// One answer the fake record database gives for S1, and the code the unit must then end with.
struct DatabaseCase {
    const char* name;
    std::optional<std::vector<station::PastFlash>> answer;  // of any serial number
    DownloadCode ends;
};

class StationDatabaseTriageTest : public StationTriageTest,
                                  public testing::WithParamInterface<DatabaseCase> {};

// Both rules are on and no row is written to the log, so only the database answer can stop the
// unit. With std::nullopt the database adds nothing and S1 is sent. Setting `record` to &kept puts
// the fake database in place before Start.
TEST_P(StationDatabaseTriageTest, TheDatabaseAddsWhatOtherStationsRecorded) {
    kept.answer = GetParam().answer;
    if (kept.answer) {
        for (station::PastFlash& flash : *kept.answer) {
            // "this" is a placeholder swapped for the real checksum, which is known only after the
            // fixture has loaded the file.
            if (flash.checksum == "this") flash.checksum = Checksum();
        }
    }
    record = &kept;
    sim.Add(UnitAt("hidraw1", "S1"));
    Start(Triaged(true, true, 1));
    Finish();
    ASSERT_EQ(seen.ends.size(), 1u);
    EXPECT_EQ(seen.ends[0].record.outcome.code, GetParam().ends);
}

// Three answers: this file already flashed elsewhere gives skipped; a recorded version 2.0 gives
// older, i.e. refused; no answer leaves the empty log to decide, so S1 is sent.
INSTANTIATE_TEST_SUITE_P(
    Answers, StationDatabaseTriageTest,
    testing::Values(
        DatabaseCase{"another station flashed this file",
                     std::vector<station::PastFlash>{{"this", ""}}, DownloadCode::kSkipped},
        DatabaseCase{"another station flashed a newer version",
                     std::vector<station::PastFlash>{{"FFFF", "2.0"}}, DownloadCode::kOlder},
        DatabaseCase{"the database does not answer: the log alone", std::nullopt,
                     DownloadCode::kSent}));

}  // namespace
}  // namespace fwu::test
