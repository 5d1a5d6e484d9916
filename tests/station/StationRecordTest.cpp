// The record beside the station: every unit the log took goes to it, in the order they
// ended; the station waits for it once before it ends, and a record still inside its client
// then makes the station's end abandoned, as a unit given up in a write does.
#include <gtest/gtest.h>

#include "StationHarness.h"

namespace fwu::test {
namespace {

TEST_F(StationTest, EveryLoggedUnitGoesToTheRecordAndItsEndIsInTheSummary) {
    kept.SetState({0, 2, true, ""});
    record = &kept;
    SimulatedInterface failing = UnitAt("hidraw2", "S2");
    failing.failWrite = 3;
    sim.Add(UnitAt("hidraw1", "S1"));
    sim.Add(failing);
    station::StationSettings settings;
    settings.logPath = dir / "units.csv";
    settings.count = 2;
    Start(settings);
    const station::Summary summary = Finish();

    ASSERT_EQ(seen.ends.size(), 2u);
    ASSERT_EQ(kept.added.size(), 2u);  // a failed unit is recorded as well as a passed one
    for (std::size_t i = 0; i < kept.added.size(); ++i) {
        EXPECT_EQ(kept.added[i].recordId, seen.ends[i].record.recordId);
        EXPECT_EQ(station::UnitLogLine(kept.added[i]), station::UnitLogLine(seen.ends[i].record));
    }
    EXPECT_EQ(kept.finishes, 1);
    ASSERT_TRUE(summary.record.has_value());
    EXPECT_EQ(summary.record->sent, 2u);
    EXPECT_FALSE(summary.abandoned);
}

TEST_F(StationTest, TheSnapshotShowsTheRecordAsItIsNow) {
    record = &kept;
    Start();
    kept.SetState({3, 1, false, "connection refused"});
    const station::StationSnapshot snapshot = station->Snapshot();
    ASSERT_TRUE(snapshot.record.has_value());
    EXPECT_EQ(snapshot.record->waiting, 3u);
    EXPECT_EQ(snapshot.record->lastError, "connection refused");
    const station::Summary summary = StopAndFinish();
    ASSERT_TRUE(summary.record.has_value());
    EXPECT_EQ(summary.record->waiting, 3u);  // they stay in the log for the next start
}

TEST_F(StationTest, ARecordLeftInItsClientMakesTheEndAbandoned) {
    kept.leaveRunning = true;
    record = &kept;
    Start();
    EXPECT_TRUE(StopAndFinish().abandoned);
}

TEST_F(StationTest, WithoutARecordTheSummaryHasNone) {
    Start();
    const station::Summary summary = StopAndFinish();
    EXPECT_FALSE(summary.record.has_value());
    EXPECT_FALSE(station->Snapshot().record.has_value());
}

TEST(RecordStateText, SaysWhatWaitsAndWhy) {
    struct Case {
        station::RecordState state;
        const char* text;
    };
    const Case cases[] = {
        {{0, 12, true, ""}, "sent"},
        {{0, 0, false, "connection refused"}, "sent"},  // nothing waits, whatever the server
        {{4, 0, false, "connection refused"}, "database unreachable: 4 waiting"},
        {{1, 7, true, ""}, "sending: 1 waiting"},
    };
    for (const Case& c : cases) EXPECT_EQ(station::RecordStateText(c.state), c.text);
}

}  // namespace
}  // namespace fwu::test
