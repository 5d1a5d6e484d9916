// The station's log: a row per ended unit under the header, and a log that cannot be opened
// stops the station before anything is flashed.
#include <gtest/gtest.h>

#include "StationHarness.h"

namespace fwu::test {
namespace {

station::StationSettings LoggedTo(const std::filesystem::path& log, int count = 0) {
    station::StationSettings settings;
    settings.logPath = log;
    settings.count = count;
    return settings;
}

// Two units, one failing at its third write, end under a count of 2, so the station finishes with
// no stop asked; the failed unit still gets a row, and one failure makes the status
// kDownloadFailed.
TEST_F(StationTest, EveryEndedUnitHasItsRowInTheLog) {
    SimulatedInterface failing = UnitAt("hidraw2", "S2");
    failing.failWrite = 3;
    sim.Add(UnitAt("hidraw1", "S1"));
    sim.Add(failing);
    Start(LoggedTo(dir / "units.csv", 2));
    const station::Summary summary = Finish();
    EXPECT_EQ(summary.status, ExitStatus::kDownloadFailed);
    EXPECT_EQ(summary.unlogged, 0);
    ASSERT_EQ(seen.ends.size(), 2u);
    // Rows are expected in the order the units ended, each under the header, so the log keeps the
    // end order, not the plug order.
    std::string expected = station::kUnitLogHeader;
    for (const station::UnitEnd& end : seen.ends) {
        EXPECT_TRUE(end.logged);
        expected += station::UnitLogLine(end.record);
    }
    EXPECT_EQ(ReadFile(dir / "units.csv"), expected);
}

TEST_F(StationTest, ALogThatCannotBeOpenedFlashesNothing) {
    const int unit = sim.Add(UnitAt("hidraw1", "S1"));
    // The parent folder does not exist, so opening the log fails; no "began" event comes, and the
    // unit is never opened.
    Start(LoggedTo(dir / "no-such-folder" / "units.csv"));
    const station::Summary summary = Finish();
    EXPECT_FALSE(summary.begun);
    EXPECT_EQ(summary.status, ExitStatus::kFileError);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"log failed", "ended"}));
    ASSERT_EQ(seen.logFailures.size(), 1u);
    EXPECT_EQ(seen.logFailures[0].stage, station::LogStage::kOpen);
    EXPECT_FALSE(seen.logFailures[0].error.empty());
    EXPECT_EQ(sim.State(unit).opens, 0);
}

}  // namespace
}  // namespace fwu::test
