// The station in process: units that arrive and pass, fail or vanish; the stop at each stage
// of a unit; the replug rule; the count; and what Snapshot() shows while units run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>

#include "ReportFraming.h"
#include "StationHarness.h"

namespace fwu::test {
namespace {

using namespace std::chrono_literals;

station::StationSettings Counted(int count) {
    station::StationSettings settings;
    settings.count = count;
    return settings;
}

int StartsOf(const RecordingObserver& seen, const std::string& path) {
    return static_cast<int>(std::count_if(seen.starts.begin(), seen.starts.end(),
                                          [&](const station::UnitStart& s) { return s.device.path == path; }));
}

const int kBlockReports = ReportCount(DeviceKind::kBlock64);

// --- What a unit comes to ------------------------------------------------------------------

struct OutcomeCase {
    const char* name;
    std::function<void(SimulatedInterface&)> fault;
    DownloadCode code;
    ExitStatus status;
    station::Counts counts;
};

class UnitOutcomeTest : public StationTest, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(UnitOutcomeTest, AnArrivingUnitIsFlashedOnceAndTold) {
    SimulatedInterface unit = UnitAt("hidraw1", "S1");
    GetParam().fault(unit);
    Start(Counted(1));
    Add(unit);
    const station::Summary summary = Finish();
    ASSERT_EQ(seen.ends.size(), 1u);
    const DownloadOutcome& outcome = seen.ends[0].record.outcome;
    EXPECT_EQ(outcome.code, GetParam().code) << outcome.reason;
    EXPECT_EQ(outcome.device.serialNumber, "S1");
    EXPECT_TRUE(seen.ends[0].logged);  // no log is kept
    EXPECT_EQ(seen.ends[0].record.finished, clock.WallNow());
    EXPECT_EQ(summary.status, GetParam().status);
    EXPECT_EQ(summary.counts.passed, GetParam().counts.passed);
    EXPECT_EQ(summary.counts.failed, GetParam().counts.failed);
    EXPECT_EQ(summary.counts.stopped, 0);
    EXPECT_FALSE(summary.abandoned);
    EXPECT_EQ(seen.events,
              (std::vector<std::string>{"began", "start hidraw1", "end hidraw1", "ended"}));
}

INSTANTIATE_TEST_SUITE_P(
    Station, UnitOutcomeTest,
    testing::Values(
        OutcomeCase{"Passes", [](SimulatedInterface&) {}, DownloadCode::kSent, ExitStatus::kOk,
                    {1, 0, 0}},
        OutcomeCase{"Vanishes", [](SimulatedInterface& u) { u.vanishAfter = 20; },
                    DownloadCode::kFailed, ExitStatus::kDownloadFailed, {0, 1, 0}},
        OutcomeCase{"FailsAWrite", [](SimulatedInterface& u) { u.failWrite = 3; },
                    DownloadCode::kFailed, ExitStatus::kDownloadFailed, {0, 1, 0}}),
    [](const testing::TestParamInfo<OutcomeCase>& named) { return std::string(named.param.name); });

// A node that never becomes openable fails once the open grace is over, and is never opened.
TEST_F(StationTest, AUnitWhoseNodeStaysLockedFailsAfterTheOpenGrace) {
    SimulatedInterface unit = UnitAt("hidraw1", "S1");
    unit.canOpen = false;
    Start(Counted(1));
    const int index = Add(unit);
    ASSERT_TRUE(clock.WaitForSleepers(1));
    EXPECT_TRUE(seen.ends.empty());
    clock.Advance(3000ms);
    const station::Summary summary = Finish();
    ASSERT_EQ(seen.ends.size(), 1u);
    EXPECT_EQ(seen.ends[0].record.outcome.code, DownloadCode::kCannotOpen);
    EXPECT_EQ(seen.ends[0].record.outcome.device.path, "hidraw1");
    EXPECT_EQ(sim.State(index).opens, 0);
    EXPECT_EQ(summary.status, ExitStatus::kNoDevice);
}

// --- The stop, at each stage of a unit -----------------------------------------------------

struct StopCase {
    const char* name;
    std::function<void(StationTest&, SimulatedInterface&)> prepare;  // before the station
    std::function<void(StationTest&)> act;  // once it runs
    std::optional<DownloadCode> code;  // none: the unit never started
    bool partial;  // some reports, not all, were written
    ExitStatus status;
};

class StopTest : public StationTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, AStopStartsNoUnitAndStopsRunningOnesBetweenTwoReports) {
    const StopCase& c = GetParam();
    SimulatedInterface unit = UnitAt("hidraw1", "S1");
    c.prepare(*this, unit);
    const int index = sim.Add(unit);
    Start();
    c.act(*this);
    if (c.code) {
        ASSERT_TRUE(seen.WaitForEnds(1));
    }
    const station::Summary summary = StopAndFinish();
    EXPECT_EQ(summary.status, c.status);
    EXPECT_FALSE(summary.abandoned);
    if (!c.code) {
        EXPECT_TRUE(seen.starts.empty());
        EXPECT_EQ(sim.State(index).opens, 0);
        return;
    }
    ASSERT_EQ(seen.ends.size(), 1u);
    const DownloadOutcome& outcome = seen.ends[0].record.outcome;
    EXPECT_EQ(outcome.code, *c.code) << outcome.reason;
    EXPECT_EQ(outcome.reportsTotal, kBlockReports);
    EXPECT_EQ(outcome.reportsSent > 0 && outcome.reportsSent < kBlockReports, c.partial)
        << outcome.reportsSent;
    // Stopped before its first report: untouched.
    if (*c.code == DownloadCode::kStopped && !c.partial) {
        EXPECT_EQ(sim.State(index).writes, 0);
    }
}

void NoChange(StationTest&, SimulatedInterface&) {}
void NoStep(StationTest&) {}

// Asks the stop at the unit's 10th write, and lets it go on once the stop has reached it.
void StopAtWrite10(StationTest& t, SimulatedInterface&) {
    t.sim.SetBeforeWrite([&t](int write) {
        if (write != 10) return;
        t.stop.Request();
        EXPECT_TRUE(WaitUntil([&t] {
            const station::StationSnapshot now = t.station->Snapshot();
            return !now.units.empty() && now.units[0].stage == station::UnitStage::kStopping;
        }));
    });
}

INSTANTIATE_TEST_SUITE_P(
    Station, StopTest,
    testing::Values(
        StopCase{"BeforeAnyUnit",
                 [](StationTest& fixture, SimulatedInterface&) { fixture.stop.Request(); },
                 NoStep, std::nullopt, false, ExitStatus::kOk},
        StopCase{"DuringTheOpenGrace",
                 [](StationTest&, SimulatedInterface& unit) { unit.canOpen = false; },
                 [](StationTest& fixture) {
                     ASSERT_TRUE(fixture.clock.WaitForSleepers(1));
                     fixture.stop.Request();
                     fixture.clock.Advance(100ms);
                 },
                 DownloadCode::kStopped, false, ExitStatus::kInterrupted},
        StopCase{"MidFlash", StopAtWrite10, NoStep, DownloadCode::kStopped, true,
                 ExitStatus::kInterrupted},
        StopCase{"AfterTheUnitEnded", NoChange, NoStep, DownloadCode::kSent, false,
                 ExitStatus::kOk}),
    [](const testing::TestParamInfo<StopCase>& named) { return std::string(named.param.name); });

// A unit blocked in a write that no stop reaches is given up at the second ask, and the
// station says so instead of ending the process.
TEST_F(StationTest, AUnitBlockedInAWriteIsGivenUpAndTheSummarySaysSo) {
    SimulatedInterface unit = UnitAt("hidraw1", "S1");
    unit.stallWrite = 5;
    std::atomic<bool> stalled{false};
    sim.SetBeforeWrite([&](int write) { stalled = stalled || write == 5; });
    station::StationSettings settings;
    settings.writeTimeout = 1000ms;  // how long the abandoned worker stays blocked
    Start(settings);
    const int index = Add(unit);
    ASSERT_TRUE(WaitUntil([&] { return stalled.load(); }));
    stop.Request();
    stop.Request();
    const station::Summary summary = Finish();
    EXPECT_TRUE(summary.abandoned);
    EXPECT_EQ(summary.counts.stopped, 1);
    EXPECT_EQ(summary.status, ExitStatus::kInterrupted);
    ASSERT_EQ(seen.ends.size(), 1u);
    EXPECT_EQ(seen.ends[0].record.outcome.code, DownloadCode::kStopped);
    // The given-up worker still uses the transport until its write times out.
    EXPECT_TRUE(WaitUntil([&] { return !sim.State(index).open; }));
}

// --- The replug rule and the count ---------------------------------------------------------

// A marker unit, plugged in once the units before it have ended: when it has ended too, the
// station has listed the devices at least once since.
void PlugMarkerAndWait(StationTest& t, const std::string& path) {
    const std::size_t ended = t.seen.ends.size();
    t.Add(UnitAt(path, "MARK"));
    ASSERT_TRUE(t.seen.WaitForEnds(ended + 1)) << "marker " << path;
}

TEST_F(StationTest, AUnitThatStaysPluggedIsNotFlashedAgain) {
    Start();
    Add(UnitAt("hidraw1", "S1"));
    ASSERT_TRUE(seen.WaitForEnds(1));
    changes.Announce();
    PlugMarkerAndWait(*this, "hidraw2");
    StopAndFinish();
    EXPECT_EQ(StartsOf(seen, "hidraw1"), 1);
}

TEST_F(StationTest, AUnitUnpluggedAndPluggedInAgainIsFlashedAgain) {
    Start();
    const int first = Add(UnitAt("hidraw1", "S1"));
    ASSERT_TRUE(seen.WaitForEnds(1));
    sim.Unplug(first);
    PlugMarkerAndWait(*this, "hidraw2");
    Add(UnitAt("hidraw1", "S1"));
    ASSERT_TRUE(seen.WaitForEnds(3));
    StopAndFinish();
    EXPECT_EQ(StartsOf(seen, "hidraw1"), 2);
    EXPECT_EQ(seen.ends[2].record.outcome.code, DownloadCode::kSent);
}

// The kernel gives a freed node number to the next device at once: between two listings the
// node is the same, the unit is not.
TEST_F(StationTest, ANodeReusedByAnotherUnitIsANewUnit) {
    Start();
    const int first = Add(UnitAt("hidraw1", "S1"));
    ASSERT_TRUE(seen.WaitForEnds(1));
    sim.Unplug(first);
    Add(UnitAt("hidraw1", "S2"));
    ASSERT_TRUE(seen.WaitForEnds(2));
    StopAndFinish();
    ASSERT_EQ(seen.ends.size(), 2u);
    EXPECT_EQ(seen.ends[1].record.outcome.device.serialNumber, "S2");
    EXPECT_EQ(seen.ends[1].record.outcome.code, DownloadCode::kSent);
}

TEST_F(StationTest, TheStationEndsOnceTheCountOfUnitsHasEnded) {
    const int a = sim.Add(UnitAt("hidraw1", "S1"));
    const int b = sim.Add(UnitAt("hidraw2", "S2"));
    const int c = sim.Add(UnitAt("hidraw3", "S3"));
    Start(Counted(2));
    const station::Summary summary = Finish();  // no stop asked
    EXPECT_EQ(summary.counts.passed, 2);
    EXPECT_EQ(summary.status, ExitStatus::kOk);
    EXPECT_EQ(sim.State(a).opens + sim.State(b).opens + sim.State(c).opens, 2);
    EXPECT_EQ(sim.State(c).opens, 0);  // in enumeration order
}

// --- Snapshot --------------------------------------------------------------------------------

TEST_F(StationTest, TheSnapshotShowsEachRunningUnitLive) {
    std::mutex mutex;
    std::condition_variable changed;
    bool atWrite10 = false;
    bool release = false;
    sim.SetBeforeWrite([&](int write) {
        if (write != 10) return;
        std::unique_lock lock(mutex);
        atWrite10 = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    SimulatedInterface locked = UnitAt("hidraw2", "S2");
    locked.canOpen = false;
    sim.Add(UnitAt("hidraw1", "S1"));
    sim.Add(locked);
    Start();
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kEventTimeout, [&] { return atWrite10; }));
    }
    // The first unit may reach its tenth write before the station has started the second
    // (each start is noted in the journal first): both are running once both are listed.
    ASSERT_TRUE(WaitUntil([&] { return station->Snapshot().units.size() == 2; }));
    const station::StationSnapshot snapshot = station->Snapshot();
    {
        std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    }
    ASSERT_EQ(snapshot.units.size(), 2u);
    EXPECT_EQ(snapshot.units[0].device.serialNumber, "S1");
    EXPECT_EQ(snapshot.units[0].stage, station::UnitStage::kFlashing);
    EXPECT_EQ(snapshot.units[0].reportsSent, 9);
    EXPECT_EQ(snapshot.units[0].reportsTotal, kBlockReports);
    EXPECT_EQ(snapshot.units[1].device.serialNumber, "S2");
    EXPECT_EQ(snapshot.units[1].stage, station::UnitStage::kOpening);
    EXPECT_EQ(snapshot.units[1].reportsSent, 0);
    EXPECT_FALSE(snapshot.stopping);
    ASSERT_TRUE(seen.WaitForEnds(1));
    const station::StationSnapshot later = station->Snapshot();
    EXPECT_EQ(later.counts.passed, 1);
    ASSERT_EQ(later.units.size(), 1u);
    EXPECT_EQ(later.units[0].device.serialNumber, "S2");
    stop.Request();
    clock.Advance(100ms);  // the locked unit's next look at its node
    StopAndFinish();
}

}  // namespace
}  // namespace fwu::test
